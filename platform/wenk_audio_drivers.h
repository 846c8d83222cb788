// The audio drivers' tables and what the mixer drivers share.
#pragma once

#include "platform/wenk_audio.h"
#include "platform/wenk_mixer.h"

// Sound buffers mixed per sound on a callback device (tried first).
extern const wenk_audio_driver wenk_audio_buffer_driver;
// The software mixer fed fragment by fragment from an audio thread.
extern const wenk_audio_driver wenk_audio_queue_driver;
// The software mixer into blocks the caller reads.
extern const wenk_audio_driver wenk_audio_readback_driver;

// Table slots that a driver does not provide.
wenk_audio *wenk_audio_no_open(wenk_window *w);
wenk_audio *wenk_audio_no_open_readback(wenk_window *w, int rate, int samples_per_block);
const unsigned char *wenk_audio_no_read_block(wenk_audio *a);
int wenk_audio_nothing_to_update(wenk_audio *a);

// The mixer's sound operations as driver slots, without locking.
wenk_sound *wenk_mixer_slot_new(wenk_mixer *m, int length, const unsigned char *data, int rate);
wenk_sound *wenk_mixer_slot_clone(wenk_sound *s);
void wenk_mixer_slot_free(wenk_sound *s);
int wenk_mixer_slot_play(wenk_sound *s);
void wenk_mixer_slot_stop(wenk_sound *s);
void wenk_mixer_slot_set_rate(wenk_sound *s, int hz);
void wenk_mixer_slot_set_volume(wenk_sound *s, int volume);
void wenk_mixer_slot_set_pan(wenk_sound *s, int pan);
void wenk_mixer_slot_set_loop(wenk_sound *s, int flag);
int wenk_mixer_slot_position(wenk_sound *s);
void wenk_mixer_slot_write(wenk_sound *s, int length, const unsigned char *data, int offset);

// The fragment-queue driver's settings from the options "sound-channels",
// "sound-rate" and "sound-mixahead".
struct wenk_audio_queue_config {
    int voices;          // voice budget
    int rate;            // Hz
    int fragment_length; // samples: rate / 64
    int in_flight;       // fragments queued ahead, 1..32
};
void wenk_audio_queue_configure(wenk_audio_queue_config *c);

// The attenuation in hundredths of a decibel of a linear value 0..32767
// (-10000 below 0, 0 above 32767), interpolated from a table of 1025.
int wenk_audio_attenuation(int v);
// A sound's volume (0..32767) and pan (-32767..32767) as the volume and pan
// attenuations of a buffer device, in hundredths of a decibel.
void wenk_audio_volume_pan(int volume, int pan, int *volume_cb, int *pan_cb);
// Those attenuations as linear left and right gains (0..1).
void wenk_audio_gains(int volume_cb, int pan_cb, float *left, float *right);
