// Demo files: the header's reader and writer, and opening and closing the
// recording and the demo being played.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/stream.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "base/util_string.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "platform/wenk_log.h"
#include "sim/bikestate.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/starting_gate.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

demo_streams demo_io;
demo_rider_info demo_riders[TRACK_SLOTS];
int demo_riders_left;

namespace {

const char *chosen_demo;  // heap copy, or null
char recording_name[256]; // from namedemo, "" = none
demo_header playing;      // valid while demo_io.play is open
int refused;              // the last demo opened had a bad header
int recording_trial;      // the recording is a time trial's lap demo

// A header line that must end with a line feed, which is cut; its length
// with the feed, or 0 for a missing or unterminated line.
int read_line(stream *s, char *buf)
{
    if (!fs_gets(s, buf, DEMO_LINE))
        return 0;
    int n = (int)strlen(buf);
    if (n == 0 || buf[n - 1] != '\n')
        return 0;
    buf[n - 1] = 0;
    return n;
}

const char *intern_or_none(const char *text) { return text && *text ? str_intern(text) : nullptr; }

// "bike|body|bike_gfx|wheels|head": absent (or empty) fields stay none. The
// four skins are file names that a shared demo sets: one that is not a data
// name is refused (the part stays untextured).
void split_names(char *line, demo_rider_info *d)
{
    const char **fields[5] = {&d->bike, &d->body, &d->bike_gfx, &d->wheels, &d->head};
    char *p = line;
    for (int i = 0; i < 5 && p; i++) {
        char *bar = strchr(p, '|');
        if (bar)
            *bar = 0;
        if (i > 0 && *p && !fs_data_name_check(p, "demo rider line"))
            *p = 0;
        *fields[i] = intern_or_none(p);
        p = bar ? bar + 1 : nullptr;
    }
}

// "QZ" and up to five decimal numbers (version, riders, length, laps, gate
// drop), each within 0..2^30 so that nothing computed from them overflows;
// the count read, or -1 for a number out of range.
int header_numbers(const char *line, long v[5])
{
    if (strncmp(line, "QZ", 2) != 0)
        return 0;
    const char *p = line + 2;
    int n = 0;
    while (n < 5) {
        char *end;
        errno = 0;
        long x = strtol(p, &end, 10);
        if (end == p)
            break;
        if (errno || x < 0 || x > DEMO_MAX_NUMBER)
            return -1;
        v[n++] = x;
        p = end;
    }
    return n;
}

int refuse(const char *why, const char *what)
{
    wenk_log("Demo refused: %s%.200s\n", why, what ? what : "");
    return 0;
}

} // namespace

// Riders a recording holds: offline the player and the robots; connected,
// replayed riders too (only they and robots during warm-up).
int demo_recorded_slot(int slot)
{
    if (!race_rider(slot))
        return 0;
    int kind = race_slot_kind(slot);
    if (!world_state.online)
        return kind == WORLD_KIND_LOCAL || kind == WORLD_KIND_ROBOT;
    if (world_state.own_start_gate == TRACK_NO_SLOT)
        return kind == WORLD_KIND_REPLAY || kind == WORLD_KIND_ROBOT;
    return 1;
}

namespace {

int write_header(stream *s)
{
    int riders = 0;
    for (int i = 0; i < TRACK_SLOTS; i++)
        riders += demo_recorded_slot(i);
    int ok = fs_printf(s, "QZ05 %d %d %d %d\n", riders, race.length, race.laps,
                       sim_state.gate_drop_tick) &&
             fs_printf(s, "%s\n", race.track_dir);
    for (int i = 0; i < TRACK_SLOTS && ok; i++) {
        if (!demo_recorded_slot(i))
            continue;
        const race_rider_names *n = &race_slots.names[i];
        rider *r = race_rider(i);
        ok = fs_printf(s, "%s|%s|%s|%s|%s\n%s\n", rider_bike_name(r), n->body ? n->body : "",
                       n->bike_gfx ? n->bike_gfx : "", n->wheels ? n->wheels : "",
                       n->head ? n->head : "", rider_number(r));
    }
    return ok;
}

} // namespace

int demo_rider_frame_size(int version)
{
    return version == BIKESTATE_OLD_VERSION ? BIKESTATE_OLD_SIZE
           : version == BIKESTATE_VERSION   ? BIKESTATE_SIZE
                                            : 0;
}

int demo_read_header(stream *s, demo_header *h)
{
    memset(demo_riders, 0, sizeof demo_riders);
    memset(h, 0, sizeof *h);
    char buf[DEMO_LINE];
    int n = read_line(s, buf);
    long num[5] = {0, 0, 0, 0, DEMO_DEFAULT_DROP};
    int got = n ? header_numbers(buf, num) : 0;
    if (got < 0)
        return refuse("number out of range ", buf);
    if (got < 3)
        return refuse("no header", nullptr);
    int v = (int)num[0], riders = (int)num[1], length = (int)num[2], laps = (int)num[3];
    int drop = (int)num[4];
    if (laps > DEMO_MAX_LAPS)
        return refuse("lap count out of range ", buf);
    if (!demo_rider_frame_size(v))
        return refuse("unknown version ", buf);
    if (riders < 0 || riders > TRACK_SLOTS)
        return refuse("rider count out of range ", buf);
    int total = n;
    if (!(n = read_line(s, buf)))
        return refuse("no track line", nullptr);
    if (!track_folder_ok(buf))
        return refuse("track outside the data folders ", buf);
    h->track = str_intern(buf);
    total += n;
    for (int i = 0; i < riders; i++) {
        if (!(n = read_line(s, buf)))
            return refuse("short rider list", nullptr);
        split_names(buf, &demo_riders[i]);
        total += n;
        if (!(n = read_line(s, buf)))
            return refuse("short rider list", nullptr);
        snprintf(demo_riders[i].number, sizeof demo_riders[i].number, "%.3s", buf);
        total += n;
    }
    h->version = v;
    h->riders = riders;
    h->length = length;
    h->laps = laps;
    h->gate_drop = drop;
    h->body_start = total;
    return 1;
}

void demo_choose(const char *name)
{
    free((void *)chosen_demo);
    chosen_demo = name ? mem_strdup_or_die(name) : nullptr;
}

void demo_name_recording(const char *name)
{
    // The name stays a plain file name inside the demos folder.
    if (!name || !*name || name[0] == '.' || strchr(name, '/') || strchr(name, '\\') ||
        strlen(name) >= sizeof recording_name) {
        wenk_log("Bad demo name '%.200s'\n", name ? name : "");
        return;
    }
    snprintf(recording_name, sizeof recording_name, "%s", name);
}

// A race is recorded into "unfinished.qzdemo" and becomes "default.qzdemo"
// (or the namedemo name) only once it is complete, so the last complete
// recording survives a crash mid-race, and the cut recording stays playable
// under its own name. One left by an earlier crash is moved aside to the
// first free "unfinished-N.qzdemo" first.
namespace {

const char *const DEMO_UNFINISHED = "@demos/unfinished.qzdemo";
const char *const DEMO_DEFAULT = "@demos/default.qzdemo";
enum { DEMO_UNFINISHED_KEPT = 99 };

void say_not_renamed(const char *to)
{
    char line[300];
    snprintf(line, sizeof line, "Can't rename demo to %.200s: %s", to + 1, fs_error_text(errno));
    util_console_print(line);
}

void keep_unfinished(void)
{
    stream *old = fs_open(DEMO_UNFINISHED, "rb");
    if (!old)
        return;
    fs_close(old);
    char to[64];
    for (int n = 1; n <= DEMO_UNFINISHED_KEPT; n++) {
        snprintf(to, sizeof to, "@demos/unfinished-%d.qzdemo", n);
        if (fs_rename(DEMO_UNFINISHED, to))
            return;
    }
}

} // namespace

int demo_record_open(void)
{
    char name[RACE_TRACK_NAME + 32];
    if (race.time_trial) {
        snprintf(name, sizeof name, "@%s/lastlap.qzdemo", race.track_dir);
    } else {
        keep_unfinished();
        snprintf(name, sizeof name, "%s", DEMO_UNFINISHED);
    }
    // A recording that can't start, or whose writes fail later (a full disk),
    // is said at once on the console: the race runs on without it.
    stream *s = fs_open(name, "wb");
    if (!s) {
        char line[300];
        snprintf(line, sizeof line, "Can't record the demo '%.200s': %s", name + 1,
                 fs_error_text(errno));
        util_console_print(line);
        return 0;
    }
    fs_say_write_failure(s);
    write_header(s);
    demo_io.record = s;
    recording_trial = race.time_trial;
    return 1;
}

void demo_record_close(void)
{
    if (!demo_io.record)
        return;
    // A failed write was said when it happened; the cut recording stays.
    int complete = fs_sync_close(demo_io.record);
    demo_io.record = nullptr;
    char to[sizeof recording_name + 8] = "";
    if (recording_name[0])
        snprintf(to, sizeof to, "@demos/%s", recording_name);
    recording_name[0] = 0;
    if (recording_trial || !complete)
        return;
    if (to[0] && fs_rename(DEMO_UNFINISHED, to))
        return;
    if (to[0])
        say_not_renamed(to);
    if (!fs_replace(DEMO_UNFINISHED, DEMO_DEFAULT))
        say_not_renamed(DEMO_DEFAULT);
}

int demo_recording(void) { return demo_io.record != nullptr; }

int demo_playback_open(void) { return demo_playback_open_in(race.track_dir); }

int demo_race_open(const char **track, int (*allowed)(const char *folder))
{
    int opened = demo_playback_open_in(*track);
    // The chosen demo plays once: a later race or time-trial ghost opens its
    // own file.
    demo_choose(nullptr);
    const demo_header *h = opened ? demo_playback_header() : nullptr;
    if (h && (!allowed || allowed(h->track))) {
        *track = h->track;
        return 1;
    }
    if (h)
        wenk_log("Demo track '%.200s' is not in the track list\n", h->track);
    else if (refused)
        wenk_log("Demo can't be played; racing the chosen track\n");
    demo_playback_close();
    return 0;
}

int demo_playback_open_in(const char *trial_folder)
{
    demo_playback_close();
    char name[RACE_TRACK_NAME + 32];
    if (chosen_demo)
        snprintf(name, sizeof name, "%s", chosen_demo);
    else if (race.time_trial)
        snprintf(name, sizeof name, "@%s/fastlap.qzdemo", trial_folder ? trial_folder : "");
    else
        snprintf(name, sizeof name, "@demos/default.qzdemo");
    refused = 0;
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    if (!demo_read_header(s, &playing)) {
        refused = 1;
        memset(demo_riders, 0, sizeof demo_riders);
        fs_close(s);
        return 0;
    }
    demo_io.play = s;
    demo_io.version = playing.version;
    demo_io.riders = playing.riders;
    demo_riders_left = playing.riders;
    race.length = playing.length;
    race.laps = playing.laps;
    starting_gate_set_drop(playing.gate_drop);
    return 1;
}

void demo_playback_close(void)
{
    if (demo_io.play)
        fs_close(demo_io.play);
    demo_io.play = nullptr;
    demo_io.riders = 0;
    demo_riders_left = 0;
}

int demo_playing(void) { return demo_io.play != nullptr; }


const demo_header *demo_playback_header(void) { return demo_playing() ? &playing : nullptr; }
