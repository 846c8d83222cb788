// Demo frames: the one writer and the one reader of a tick's frame (race
// set-up's first, the world tick's after each tick, the seek's), the seek,
// and the time trial's ghosts.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "base/stream.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "sim/bikestate.h"
#include "sim/pose_history.h"
#include "sim/roost.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

namespace {

// Writes and reads the rider records of a tick, moves playback within the demo, and swaps a time
// trial's ghosts between attempts. Records carry no slot number here: writer and reader both walk
// the slots in ascending order, and that order alone matches a record to its rider. Seeking
// depends on every frame having the same size, so a recorded rider gets a record even when his
// data is stale.
void set_presence(int slot, float v) { race_slots.presence[slot] = v; }

// Empty slots don't count against it. A single live rider blocks seeking, since his state can't be
// taken from the file.
int all_replayed(void)
{
    for (int i = 0; i < TRACK_SLOTS; i++)
        if (race_rider(i) && race_slot_kind(i) != WORLD_KIND_REPLAY)
            return 0;
    return 1;
}

// Takes every rider back to the gates he had passed by tick b.
void rewind_gates(int b)
{
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = race_rider(i);
        if (!r)
            continue;
        // Undoes gates from the latest back, stopping at the first one passed by tick b. With
        // gates passed at ticks 100, 300 and 500 and b = 350, only the third is undone. A gate
        // without a tick (-1) is undone too.
        for (int d = r->gates_passed; d > 0; d--) {
            int t = timing_gate_tick(r, d - 1);
            if (t != -1 && t <= b)
                break;
            timing_reset_to_gate(r, d - 1);
            race.results_final = 0;
        }
    }
    race_update_standings();
}

} // namespace

void demo_record_tick(void)
{
    stream *s = demo_io.record;
    if (!s)
        return;
    if (world_state.online) {
        demo_record_frame();
        return;
    }
    for (int i = 0; i < TRACK_SLOTS; i++) {
        if (!demo_recorded_slot(i))
            continue;
        uint8_t state[BIKESTATE_SIZE];
        bikestate_pack(race_rider(i), state);
        fs_write(s, state, BIKESTATE_SIZE);
    }
    fs_flush(s);
}

void demo_record_frame(void)
{
    stream *s = demo_io.record;
    int t = sim_state.tick - WORLD_HISTORY_DELAY;
    // Nothing is written until the history reaches back to tick 0, which becomes the first frame.
    if (!s || t < 0)
        return;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        if (!demo_recorded_slot(i))
            continue;
        uint8_t state[BIKESTATE_SIZE];
        pose_history_sample(i, state, t);
        // The own rider is exempt from the silence test.
        if (i != world_state.own_slot &&
            (float)(sim_state.tick - world_state.last_state_tick[i]) * RACE_STEP >= 1.0f) {
            memset(state, 0, 9);
            state[37] = state[38] = 0;
        }
        fs_write(s, state, BIKESTATE_SIZE);
    }
    fs_flush(s);
}

void demo_play_frame(void)
{
    stream *s = demo_io.play;
    if (!s)
        return;
    int version = demo_io.version, size = demo_rider_frame_size(version);
    int left = demo_io.riders;
    uint8_t state[BIKESTATE_SIZE];
    for (int i = 0; i < TRACK_SLOTS && left > 0; i++) {
        rider *r = race_rider(i);
        if (!r || race_slot_kind(i) != WORLD_KIND_REPLAY)
            continue;
        // The buffer has the newer version's size, which also holds the smaller old records. After
        // a short read the rider keeps his last state and only his presence drops to 0.
        int got = fs_read(s, state, size) == size;
        if (got)
            bikestate_unpack(r, state, version, 1);
        set_presence(i, got ? 1.0f : 0.0f);
        left--;
    }
    // Records of riders without a slot are skipped; a short read ends the
    // skipping: there is nothing more to read in the file.
    while (left > 0 && fs_read(s, state, size) == size)
        left--;
}

void demo_seek(float seconds, int accurate)
{
    const demo_header *h = demo_playback_header();
    if (!h || demo_recording() || !all_replayed())
        return;
    if (accurate && seconds > 0) {
        int target = sim_state.tick + (int)(seconds * 128);
        int roost = roost_config.percentage;
        // Roost is switched off while the skipped ticks run, then restored to its earlier
        // percentage.
        roost_config.percentage = 0;
        while (sim_state.tick < target)
            world_tick();
        roost_config.percentage = roost;
        return;
    }
    // Aims two frames short because two are read below. From tick 1000, one second forward gives b
    // = 1126: frames 1126 and 1127 are read and the tick becomes 1128.
    int b = (int)((float)sim_state.tick + seconds * 128 - 2);
    if (b < 0)
        b = 0;
    // Computed in 64 bits because the product can exceed the 32-bit offset the seek takes. A
    // refused seek returns before the tick or any gate has changed.
    int64_t offset = h->body_start + (int64_t)b * h->riders * demo_rider_frame_size(h->version);
    if (offset > INT32_MAX || !fs_seek(demo_io.play, (int32_t)offset))
        return;
    b += 2;
    if (b < sim_state.tick)
        rewind_gates(b);
    sim_set_tick(b);
    demo_play_frame();
    demo_play_frame();
}

void demo_trial_close(void)
{
    demo_playback_close();
    demo_record_close();
    // Slot 0 is the player's and stays.
    for (int i = 1; i < TRACK_SLOTS; i++)
        race_free_slot(i);
}

void demo_trial_reopen(void)
{
    int g = current_track.first_lap_count - 1 > 0 ? current_track.first_lap_count - 1 : 0;
    // The ghost opens first: its header sets the race's length and laps, which the new recording
    // then writes into its own header.
    demo_playback_open();
    demo_record_open();
    const demo_header *h = demo_playback_header();
    // Slot 0 is taken, so at most TRACK_SLOTS - 1 ghosts fit; records beyond them are skipped when
    // frames are played.
    int ghosts = h ? (h->riders < TRACK_SLOTS - 1 ? h->riders : TRACK_SLOTS - 1) : 0;
    for (int i = 0; i < ghosts; i++) {
        const demo_rider_info *d = &demo_riders[i];
        const char *bike = d->bike ? cfg_current_bike_name(d->bike) : nullptr;
        rider *r = rider_create(bike, i + 1, d->number, d->body, d->head, d->bike_gfx, d->wheels);
        world_set_slot(i + 1, r, WORLD_KIND_REPLAY);
        race_rider_names *n = &race_slots.names[i + 1];
        *n = race_rider_names{d->bike, d->body, d->head, d->bike_gfx, d->wheels, {}};
        snprintf(n->number, sizeof n->number, "%s", d->number);
        if (race_hook.sound_load)
            race_slots.sound[i + 1] = race_hook.sound_load(r, d->bike_gfx);
        rider_disable_bodies(r);
        timing_reset_to_gate(r, g);
    }
    // The ghosts already have their slots, so none are left for race set-up to place.
    demo_riders_left = 0;
    rider *player = race_rider(0);
    if (player) {
        timing_reset_to_gate(player, g);
        if (sim_hook.autopilot_learn)
            sim_hook.autopilot_learn(player);
    }
    race_update_standings();
}
