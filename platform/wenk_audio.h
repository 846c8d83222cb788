// Audio: one small interface forwarded to the current driver.
//
// Sounds are unsigned 8-bit mono samples (128 is silence) with a volume of
// 0..32767 and a pan of -32768 (left) .. 32767 (right). A sound made with
// rate 0 plays at the output rate and can change its rate later (engine
// sounds); one made with a rate keeps it. Three drivers exist: a buffer
// device that mixes each sound's own buffer (tried first, option "dsnd"), a
// fragment-queue device fed by the software mixer from an audio thread
// (option "waveout"), and the device-less readback driver whose mixed
// blocks the caller fetches to record the game's audio. One driver is
// current while audio is open; sounds must be freed before it closes.
#pragma once

struct wenk_window;
struct wenk_audio; // a driver's state
struct wenk_sound; // a driver's sound

// The sixteen operations of a driver, in slot order.
struct wenk_audio_driver {
    wenk_audio *(*open)(wenk_window *w);
    wenk_audio *(*open_readback)(wenk_window *w, int rate, int samples_per_block);
    void (*close)(wenk_audio *a);
    int (*update)(wenk_audio *a);
    const unsigned char *(*read_block)(wenk_audio *a);
    wenk_sound *(*sound_new)(wenk_audio *a, int length, const unsigned char *data, int rate);
    wenk_sound *(*sound_clone)(wenk_sound *s);
    void (*sound_free)(wenk_sound *s);
    int (*sound_play)(wenk_sound *s);
    void (*sound_stop)(wenk_sound *s);
    void (*set_rate)(wenk_sound *s, int hz);
    void (*set_volume)(wenk_sound *s, int volume);
    void (*set_pan)(wenk_sound *s, int pan);
    void (*set_loop)(wenk_sound *s, int flag);
    int (*get_position)(wenk_sound *s);
    void (*write)(wenk_sound *s, int length, const unsigned char *data, int offset);
};

// --- open and close ---
// Opens a sound device (the buffer device, then the fragment queue, as the
// options allow); null when none opens or audio is already open.
wenk_audio *wenk_audio_open(wenk_window *w);
// Opens the readback driver: rate in Hz, samples per block; null on failure
// or when audio is already open.
wenk_audio *wenk_audio_open_readback(wenk_window *w, int rate, int samples_per_block);
// Closes the current driver; audio may be opened again afterwards.
void wenk_audio_close(wenk_audio *a);
// The current driver's table, or null while audio is closed.
const wenk_audio_driver *wenk_audio_current_driver(void);

// --- per frame / per step ---
// Once per frame; returns 1 (0 when audio is closed).
int wenk_audio_update(wenk_audio *a);
// Readback only: mixes the next block and returns it (samples per block
// interleaved stereo unsigned 8-bit pairs); null for other drivers.
const unsigned char *wenk_audio_read_block(wenk_audio *a);

// --- sounds (the operations are no-ops giving 0/null while closed) ---
// A sound of length bytes copied from data; rate in Hz or 0; null on failure.
wenk_sound *wenk_sound_new(wenk_audio *a, int length, const unsigned char *data, int rate);
// A copy sharing the samples, stopped; null on failure.
wenk_sound *wenk_sound_clone(wenk_sound *s);
void wenk_sound_free(wenk_sound *s);
// (Re)starts from the beginning; 1 on success.
int wenk_sound_play(wenk_sound *s);
void wenk_sound_stop(wenk_sound *s);
void wenk_sound_set_rate(wenk_sound *s, int hz);
void wenk_sound_set_volume(wenk_sound *s, int volume);
void wenk_sound_set_pan(wenk_sound *s, int pan);
void wenk_sound_set_loop(wenk_sound *s, int flag);
// The play offset in bytes; 0 when not playing.
int wenk_sound_get_position(wenk_sound *s);
// Copies data into the sound's samples as a ring starting at offset.
void wenk_sound_write(wenk_sound *s, int length, const unsigned char *data, int offset);
