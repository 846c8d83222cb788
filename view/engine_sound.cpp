// The slots' engine sounds: (re)loading a slot, the game shell's hooks and
// the per-frame pass over the riders.
#include <string.h>

#include "platform/wenk_audio.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "view/engine_sound.h"

engine_sound engine_sounds[TRACK_SLOTS];
static wenk_audio *engine_audio;

void engine_sound_set_audio(wenk_audio *a) { engine_audio = a; }

// A looping silent sound whose rate may change, started at volume 0.
static wenk_sound *sound_make(void)
{
    static unsigned char silence[ENGINE_SOUND_SAMPLES];
    // 128 is the middle level of unsigned 8-bit samples; zeros would be the lowest level, not
    // silence.
    memset(silence, 128, sizeof silence);
    wenk_sound *w = wenk_sound_new(engine_audio, ENGINE_SOUND_SAMPLES, silence, 0);
    if (!w)
        return 0;
    wenk_sound_set_loop(w, 1);
    wenk_sound_set_volume(w, 0);
    wenk_sound_play(w);
    return w;
}

void enginesnd_load(engine_sound *s, const rider *r, const char *name)
{
    // Frees the sound of an earlier load, so the record must be zeroed or already loaded, as the
    // static engine_sounds are.
    if (s->sound)
        wenk_sound_free(s->sound);
    // Without audio the sound stays null, but the rest of the record is still set up.
    s->sound = engine_audio ? sound_make() : 0;
    memset(s->history, 0, sizeof s->history);
    s->throttle_gain = 0, s->write_position = 11025, s->previous_rpm = 1000;
    s->cycle_phase = 0, s->cycle_counter = 0, s->misfire = 0;
    s->cycle_rate = 10, s->output_gain = 1;
    const char *bike_class = r ? r->bike.bike_class : 0;
    // Copied by value, so the ".braap" file read below changes this slot alone and not the shared
    // built-in.
    s->profile = *enginesnd_class_profile(bike_class);
    if (!name && r)
        name = rider_bike_texture_name(r);
    stream *f = enginesnd_open_braap(name, bike_class);
    if (f) {
        enginesnd_read_braap(&s->profile, f);
        fs_close(f);
    }
    engine_profile *p = &s->profile;
    // A "scale" or "bias" line without numbers leaves its count at 0; a neutral entry is put back
    // so that neither list is ever empty.
    if (p->scale_count < 1)
        p->scale[0] = 1, p->scale_count = 1;
    if (p->bias_count < 1)
        p->bias[0] = 0, p->bias_count = 1;
    // The players start with weight 0 on the table's first cell, so their sample pointers are set
    // before any synthesis.
    for (int i = 0; i < ENGINE_PLAYERS; i++)
        s->players[i] = {p->table->cells[0].samples, p->table->cells[0].sample_count, 0, 0, 0};
}

engine_sound *engine_sound_load(rider *r, const char *bike_gfx)
{
    if (!r || r->slot_index < 0 || r->slot_index >= TRACK_SLOTS)
        return 0;
    // The record belongs to the static array, so engine_sound_free releases only the platform
    // sound in it.
    engine_sound *s = &engine_sounds[r->slot_index];
    enginesnd_load(s, r, bike_gfx);
    return s;
}

void engine_sound_free(engine_sound *s)
{
    if (!s)
        return;
    if (s->sound)
        wenk_sound_free(s->sound);
    // Cleared so that a second free or the next enginesnd_load does not free the same sound again.
    s->sound = 0;
}

float engine_sound_volume_factor(int volume_setting, int muted, int other_menu)
{
    if (muted)
        return 0;
    // Setting 8 gives 0.8, or 0.2 with another menu open.
    float f = volume_setting * 0.1f;
    return other_menu ? f * 0.25f : f;
}

void engine_sound_frame(rider *const *riders, engine_sound *const *sounds, int count,
                        float volume_factor)
{
    // Both arrays are indexed by slot and may have gaps; i is passed on as the slot number.
    for (int i = 0; i < count; i++)
        if (riders[i] && sounds[i])
            enginesnd_synth(riders[i], sounds[i], i, volume_factor);
}
