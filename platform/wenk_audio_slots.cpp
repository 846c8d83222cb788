// Driver-table slots shared by the drivers: the slots a driver leaves out,
// and the mixer's sound operations seen through the table's handle types.
#include "platform/wenk_audio_drivers.h"

// The mixer's sounds seen through the driver table's handle types.
static wenk_mixer_sound *ms(wenk_sound *s) { return (wenk_mixer_sound *)s; }

wenk_audio *wenk_audio_no_open(wenk_window *) { return nullptr; }
wenk_audio *wenk_audio_no_open_readback(wenk_window *, int, int) { return nullptr; }
const unsigned char *wenk_audio_no_read_block(wenk_audio *) { return nullptr; }
int wenk_audio_nothing_to_update(wenk_audio *) { return 1; }

wenk_sound *wenk_mixer_slot_new(wenk_mixer *m, int length, const unsigned char *data, int rate)
{
    return (wenk_sound *)wenk_mixer_sound_new(m, length, data, rate);
}
wenk_sound *wenk_mixer_slot_clone(wenk_sound *s)
{
    return (wenk_sound *)wenk_mixer_sound_clone(ms(s));
}
void wenk_mixer_slot_free(wenk_sound *s) { wenk_mixer_sound_free(ms(s)); }
int wenk_mixer_slot_play(wenk_sound *s) { return wenk_mixer_sound_play(ms(s)); }
void wenk_mixer_slot_stop(wenk_sound *s) { wenk_mixer_sound_stop(ms(s)); }
void wenk_mixer_slot_set_rate(wenk_sound *s, int hz) { wenk_mixer_sound_set_rate(ms(s), hz); }
void wenk_mixer_slot_set_volume(wenk_sound *s, int v) { wenk_mixer_sound_set_volume(ms(s), v); }
void wenk_mixer_slot_set_pan(wenk_sound *s, int pan) { wenk_mixer_sound_set_pan(ms(s), pan); }
void wenk_mixer_slot_set_loop(wenk_sound *s, int f) { wenk_mixer_sound_set_loop(ms(s), f); }
int wenk_mixer_slot_position(wenk_sound *s) { return wenk_mixer_sound_position(ms(s)); }
void wenk_mixer_slot_write(wenk_sound *s, int length, const unsigned char *data, int offset)
{
    wenk_mixer_sound_write(ms(s), length, data, offset);
}
