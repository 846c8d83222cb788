// The software mixer behind the fragment-queue and readback drivers.
//
// Every playing sound has a voice per output side, kept in one of 32 lists
// by its target level (0..31, from volume and pan), so that walking the
// lists loudest first gives the voice budget to the loudest voices without
// sorting. A block is mixed into int accumulators through a table of 8-bit
// sample values per level, then converted to unsigned 8-bit or signed
// 16-bit, mono or interleaved stereo. A voice changes level only where its
// signal crosses the middle, so level changes do not click. No floating
// point and no allocation while mixing. The mixer takes no lock: drivers
// that mix on another thread lock around every call.
#pragma once

#define WENK_MIXER_LEVELS 32

// Sound flags.
#define WENK_MIXER_LOOP 1
#define WENK_MIXER_LINKED 2
#define WENK_MIXER_STEREO 4
#define WENK_MIXER_RESTART 8
#define WENK_MIXER_STOP 16
#define WENK_MIXER_ENDED 32 // the data ran out in this block

struct wenk_mixer_sound;

// Samples shared by a sound and its clones.
struct wenk_sample_block {
    int refs;
    int length;          // bytes, at least 1
    unsigned char *data; // unsigned 8-bit mono, stored after the record
};

struct wenk_voice {
    wenk_mixer_sound *sound;
    wenk_voice *next, *prev; // in its level list
    int position;            // byte in the block
    unsigned fraction;       // 31-bit fraction of a byte
    int target;              // level it should sound at, 0..31
    int level;               // level in use, 0..31
    int list;                // the list it is linked in, -1 when none
};

struct wenk_mixer;

struct wenk_mixer_sound {
    wenk_voice left, right;
    int flags;
    int output_rate, rate; // Hz
    int volume;            // 0..32767
    int pan;               // -32768..32767
    wenk_sample_block *block;
    wenk_mixer *mixer;
};

struct wenk_mixer {
    void *output;      // samples_per_block samples (pairs on stereo)
    int *left, *right; // accumulators; right only on stereo
    int budget;        // audible voices per block
    int stereo;
    int rate; // output Hz
    int samples_per_block;
    int sixteen_bit;                         // 0: unsigned 8-bit output
    wenk_voice *lists[2][WENK_MIXER_LEVELS]; // [side][level], newest first
};

// --- sounds ---
// A stopped sound of length bytes (resampled to the output rate when rate is
// not 0); null when length < 1 or out of memory.
wenk_mixer_sound *wenk_mixer_sound_new(wenk_mixer *m, int length, const unsigned char *data,
                                       int rate);
// A stopped copy sharing the samples; null when out of memory.
wenk_mixer_sound *wenk_mixer_sound_clone(wenk_mixer_sound *s);
void wenk_mixer_sound_free(wenk_mixer_sound *s);
// Restarts from the beginning at the next mix; returns 1.
int wenk_mixer_sound_play(wenk_mixer_sound *s);
// Stops after the next mix.
void wenk_mixer_sound_stop(wenk_mixer_sound *s);
void wenk_mixer_sound_set_rate(wenk_mixer_sound *s, int hz);
void wenk_mixer_sound_set_volume(wenk_mixer_sound *s, int volume);
void wenk_mixer_sound_set_pan(wenk_mixer_sound *s, int pan);
void wenk_mixer_sound_set_loop(wenk_mixer_sound *s, int flag);
// The play offset in bytes; 0 when not playing or a restart is pending.
int wenk_mixer_sound_position(wenk_mixer_sound *s);
// Copies data into the samples as a ring from offset (only the last block
// length bytes when longer).
void wenk_mixer_sound_write(wenk_mixer_sound *s, int length, const unsigned char *data, int offset);

// --- mixing ---
// Mixes one block of samples_per_block samples into m->output.
void wenk_mixer_mix_block(wenk_mixer *m);
// The contribution of sample byte v at level (0..31).
int wenk_mixer_level_value(int level, int v);
// Puts the sound's voices in the lists of their target levels / takes them
// out.
void wenk_mixer_sound_link(wenk_mixer_sound *s);
void wenk_mixer_sound_unlink(wenk_mixer_sound *s);
