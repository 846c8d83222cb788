// The buffer-device driver: each sound is its own byte block (clones share
// it) with a byte cursor and loop flag, mixed by our own small mixer in the
// callback of an SDL2 audio device. Volume and pan become centibel
// attenuations and then gains; only sounds made with rate 0 change rate.
// Sound changes are made under the device lock, so the callback always sees
// a whole state.
#include "platform/wenk_audio_drivers.h"
#include "platform/wenk_log.h"
#include "platform/wenk_sdl.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Plays sounds by letting SDL pull frames from buffer_callback, which walks the linked list in
// g_buffers and adds up the playing sounds. The functions in the driver table at the end create,
// link, change and unlink those sounds from the caller's side. One static state serves the driver,
// so a single device is open at a time, and it must be open before sounds are made because opening
// resets the list.
#define BUFFER_DEVICE_RATE 44100
#define BUFFER_DEFAULT_RATE 22050

struct buffer_sound;

struct buffer_state {
    SDL_AudioDeviceID device;
    int rate;             // device Hz
    buffer_sound *sounds; // every sound of the driver
};

// Handed out as an opaque wenk_sound pointer. Between mixing steps cursor stays below the block
// length, which is what lets the callback index the data unchecked.
struct buffer_sound {
    buffer_sound *next, *prev;
    buffer_state *driver;
    wenk_sample_block *block;
    uint64_t cursor;   // 32.32 fixed-point byte position
    int rate;          // Hz
    int variable_rate; // made with rate 0: set rate applies
    int volume, pan, loop, playing;
    float gain_left, gain_right;
};

static buffer_state g_buffers;

static buffer_sound *bs(wenk_sound *s) { return (buffer_sound *)s; }

// Mixes every playing sound into the device's signed 16-bit stereo frames.
static void buffer_callback(void *, Uint8 *stream, int len)
{
    int frames = len / 4;
    int16_t *out = (int16_t *)stream;
    static float mix[2 * 4096];
    for (int done = 0; done < frames;) {
        int n = frames - done < 4096 ? frames - done : 4096;
        memset(mix, 0, sizeof(float) * 2 * (size_t)n);
        for (buffer_sound *s = g_buffers.sounds; s; s = s->next) {
            if (!s->playing)
                continue;
            uint64_t len_fp = (uint64_t)s->block->length << 32;
            // Bytes to advance per output frame: 22050 Hz on a 44100 Hz device gives 0.5, so each
            // byte is used twice.
            uint64_t step = ((uint64_t)s->rate << 32) / (uint64_t)g_buffers.rate;
            for (int i = 0; i < n && s->playing; i++) {
                // Samples are unsigned 8-bit with silence at 128, so 0 becomes -1.0 and 255 about
                // 0.992.
                float v = (s->block->data[s->cursor >> 32] - 128) * (1.0f / 128.0f);
                mix[2 * i] += v * s->gain_left;
                mix[2 * i + 1] += v * s->gain_right;
                s->cursor += step;
                if (s->cursor >= len_fp) {
                    if (s->loop) {
                        // The remainder keeps the fractional position across the loop point and
                        // copes with a step longer than the whole block.
                        s->cursor %= len_fp;
                    } else {
                        s->playing = 0;
                        s->cursor = 0;
                    }
                }
            }
        }
        for (int i = 0; i < 2 * n; i++) {
            float v = mix[i] * 32767.0f;
            // Several loud sounds can add up beyond full scale; clamping keeps the conversion
            // within 16 bits.
            out[2 * done + i] = (int16_t)(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
        }
        done += n;
    }
}

// Fails without a log line: the fragment queue is tried next and says why
// there is no sound.
static wenk_audio *buffer_open(wenk_window *)
{
    if (g_buffers.device)
        return nullptr;
    if (!wenk_sdl_audio_start())
        return nullptr;
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = BUFFER_DEVICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = buffer_callback;
    // Only the rate may differ from the request, since the callback assumes 16-bit stereo frames
    // of four bytes.
    SDL_AudioDeviceID dev = wenk_sdl_audio_open(&want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev)
        return nullptr;
    g_buffers.device = dev;
    g_buffers.rate = have.freq > 0 ? have.freq : BUFFER_DEVICE_RATE;
    g_buffers.sounds = nullptr;
    // SDL opens a device paused, so the callback first runs after this call, when rate and list
    // are set.
    SDL_PauseAudioDevice(dev, 0);
    return (wenk_audio *)&g_buffers;
}

static void buffer_close(wenk_audio *)
{
    if (!g_buffers.device)
        return;
    SDL_CloseAudioDevice(g_buffers.device);
    memset(&g_buffers, 0, sizeof g_buffers);
}

static void lock(void) { SDL_LockAudioDevice(g_buffers.device); }
static void unlock(void) { SDL_UnlockAudioDevice(g_buffers.device); }

// Works out both gains before taking the lock, then stores them together so that a callback never
// mixes one old and one new side.
static void apply_gains(buffer_sound *s)
{
    int vol_cb, pan_cb;
    wenk_audio_volume_pan(s->volume, s->pan, &vol_cb, &pan_cb);
    float l, r;
    wenk_audio_gains(vol_cb, pan_cb, &l, &r);
    lock();
    s->gain_left = l;
    s->gain_right = r;
    unlock();
}

static void sound_link(buffer_sound *s)
{
    lock();
    s->prev = nullptr;
    s->next = g_buffers.sounds;
    if (g_buffers.sounds)
        g_buffers.sounds->prev = s;
    g_buffers.sounds = s;
    unlock();
}

static wenk_sound *buffer_sound_new(wenk_audio *, int length, const unsigned char *data, int rate)
{
    if (length < 1 || !data || rate < 0)
        return nullptr;
    buffer_sound *s = (buffer_sound *)calloc(1, sizeof *s);
    wenk_sample_block *b = (wenk_sample_block *)malloc(sizeof *b + (size_t)length);
    if (!s || !b) {
        free(s);
        free(b);
        return nullptr;
    }
    b->refs = 1;
    b->length = length;
    // The bytes sit directly behind the header, so one free releases both.
    b->data = (unsigned char *)(b + 1);
    memcpy(b->data, data, (size_t)length);
    s->driver = &g_buffers;
    s->block = b;
    s->variable_rate = rate == 0;
    s->rate = rate ? rate : BUFFER_DEFAULT_RATE;
    s->volume = 32767;
    apply_gains(s);
    sound_link(s);
    return (wenk_sound *)s;
}

static wenk_sound *buffer_sound_clone(wenk_sound *h)
{
    buffer_sound *s = bs(h);
    buffer_sound *c = (buffer_sound *)malloc(sizeof *c);
    if (!c)
        return nullptr;
    // The copied links are those of s and stay meaningless until sound_link replaces them; c is
    // not yet on the list, so the callback cannot follow them.
    lock();
    *c = *s;
    // The block is shared, so a later buffer_write through either sound is heard in both.
    c->block->refs++;
    c->playing = 0;
    c->cursor = 0;
    unlock();
    sound_link(c);
    return (wenk_sound *)c;
}

static void buffer_sound_free(wenk_sound *h)
{
    buffer_sound *s = bs(h);
    // Off the list first, so the callback cannot reach the sound once its memory goes.
    lock();
    if (s->prev)
        s->prev->next = s->next;
    else
        g_buffers.sounds = s->next;
    if (s->next)
        s->next->prev = s->prev;
    unlock();
    if (--s->block->refs <= 0)
        free(s->block);
    free(s);
}

static int buffer_play(wenk_sound *h)
{
    lock();
    bs(h)->cursor = 0;
    bs(h)->playing = 1;
    unlock();
    return 1;
}

static void buffer_stop(wenk_sound *h)
{
    lock();
    bs(h)->playing = 0;
    unlock();
}

static void buffer_set_rate(wenk_sound *h, int hz)
{
    buffer_sound *s = bs(h);
    if (!s->variable_rate || hz <= 0)
        return;
    lock();
    s->rate = hz;
    unlock();
}

static void buffer_set_volume(wenk_sound *h, int v)
{
    bs(h)->volume = v < 0 ? 0 : v > 32767 ? 32767 : v;
    apply_gains(bs(h));
}

static void buffer_set_pan(wenk_sound *h, int p)
{
    bs(h)->pan = p < -32767 ? -32767 : p > 32767 ? 32767 : p;
    apply_gains(bs(h));
}

static void buffer_set_loop(wenk_sound *h, int f)
{
    lock();
    // Just the lowest bit counts: 1 and 3 loop, 2 does not.
    bs(h)->loop = f & 1;
    unlock();
}

static int buffer_position(wenk_sound *h)
{
    lock();
    int p = (int)(bs(h)->cursor >> 32);
    unlock();
    return p;
}

// The block takes the data as a ring from offset; longer data keeps its
// last block-length bytes.
static void buffer_write(wenk_sound *h, int length, const unsigned char *data, int offset)
{
    wenk_sample_block *b = bs(h)->block;
    int n = b->length;
    if (length <= 0 || !data)
        return;
    long long start = offset;
    // With a 100-byte block, 250 bytes at offset 10 skip the first 150 and start at 160, which is
    // position 60, where the last 100 would have landed anyway.
    if (length > n) {
        data += length - n;
        start = (long long)offset + length - n;
        length = n;
    }
    // The second remainder brings a negative offset into range: -10 in a block of 100 becomes 90.
    int at = (int)(((start % n) + n) % n);
    // 30 bytes at position 90 of 100 split into 10 at the end and 20 at the start.
    int first = length < n - at ? length : n - at;
    lock();
    memcpy(b->data + at, data, (size_t)first);
    memcpy(b->data, data + first, (size_t)(length - first));
    unlock();
}

// Filled by position, so the entries must keep the order of the fields in wenk_audio_driver.
const wenk_audio_driver wenk_audio_buffer_driver = {
    buffer_open,
    wenk_audio_no_open_readback,
    buffer_close,
    wenk_audio_nothing_to_update,
    wenk_audio_no_read_block,
    buffer_sound_new,
    buffer_sound_clone,
    buffer_sound_free,
    buffer_play,
    buffer_stop,
    buffer_set_rate,
    buffer_set_volume,
    buffer_set_pan,
    buffer_set_loop,
    buffer_position,
    buffer_write,
};
