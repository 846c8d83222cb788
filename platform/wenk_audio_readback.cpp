// The readback driver: no device; each read mixes one block of interleaved
// unsigned 8-bit stereo that the caller writes where it likes.
#include "platform/wenk_audio_drivers.h"
#include "platform/wenk_log.h"

#include <stdlib.h>
#include <string.h>

// Runs the software mixer on demand, with one static mixer and one memory block for its buffers.
// Open lays out the block and fills in the settings, each read mixes into it and returns its
// output part, and close frees it. The audio handle is just the mixer's address, and the functions
// here ignore it and use the static directly.
static wenk_mixer g_readback;
static void *g_readback_memory = nullptr;

static wenk_audio *readback_open(wenk_window *, int rate, int samples)
{
    wenk_log("Opening readback audio...\n");
    // The memory pointer also serves as the open flag, so a second open fails until close has run.
    if (g_readback_memory || rate <= 0 || samples <= 0) {
        wenk_log("Can't open readback audio at %d Hz, %d samples per block\n", rate, samples);
        return nullptr;
    }
    // Output pairs of bytes, then two int accumulators: 10 bytes a sample.
    unsigned char *mem = (unsigned char *)calloc((size_t)samples, 10);
    if (!mem) {
        wenk_log("Malloc failed\n");
        return nullptr;
    }
    memset(&g_readback, 0, sizeof g_readback);
    // The int buffers come first to stay aligned. With 512 samples and 4-byte ints, left starts at
    // byte 0, right at 2048 and output at 4096, ending at 5120.
    g_readback.left = (int *)mem;
    g_readback.right = g_readback.left + samples;
    g_readback.output = g_readback.right + samples;
    g_readback.budget = wenk_option_int("sound-channels", 16);
    g_readback.stereo = 1;
    g_readback.rate = rate;
    g_readback.samples_per_block = samples;
    g_readback.sixteen_bit = 0;
    g_readback_memory = mem;
    wenk_log("Audio opened!\n");
    return (wenk_audio *)&g_readback;
}

static void readback_close(wenk_audio *)
{
    free(g_readback_memory);
    g_readback_memory = nullptr;
    // Leaves no pointers into the freed block behind.
    memset(&g_readback, 0, sizeof g_readback);
}

static const unsigned char *readback_read_block(wenk_audio *)
{
    wenk_mixer_mix_block(&g_readback);
    // The same buffer is returned each time, so the caller must use or copy a block before reading
    // the next.
    return (const unsigned char *)g_readback.output;
}

static wenk_sound *readback_sound_new(wenk_audio *, int length, const unsigned char *data, int rate)
{
    return wenk_mixer_slot_new(&g_readback, length, data, rate);
}

// Entries are matched by position, so their order must follow the struct's slots.
const wenk_audio_driver wenk_audio_readback_driver = {
    wenk_audio_no_open,       readback_open,
    readback_close,           wenk_audio_nothing_to_update,
    readback_read_block,      readback_sound_new,
    wenk_mixer_slot_clone,    wenk_mixer_slot_free,
    wenk_mixer_slot_play,     wenk_mixer_slot_stop,
    wenk_mixer_slot_set_rate, wenk_mixer_slot_set_volume,
    wenk_mixer_slot_set_pan,  wenk_mixer_slot_set_loop,
    wenk_mixer_slot_position, wenk_mixer_slot_write,
};
