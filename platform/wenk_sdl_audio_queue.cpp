// The fragment-queue driver: the software mixer's output played through an
// SDL2 audio device in queue mode. An audio thread of its own mixes one
// fragment of 1/64 s at a time and queues it, keeping at most the mix-ahead
// number of fragments waiting, so a sound change is heard after at most
// that latency. The mixer lock is held around every mix and every sound
// operation; close stops and joins the thread before freeing anything.
#include "platform/wenk_audio_drivers.h"
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_sdl.h"

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

// Runs a producer thread that mixes into a ring of 64 buffers and pushes each one to SDL.
// queue_open fills the single static g_queue in order (settings, device, buffers and lock, thread)
// and backs out through queue_free when one of these steps fails. The driver's sound operations
// only forward to the wenk_mixer_slot functions, so their effect starts with the next fragment
// mixed. queue_close raises the stop bit in status, joins the thread and then frees.
#define QUEUE_FRAGMENTS 64
#define QUEUE_STATUS_ERROR 1
#define QUEUE_STATUS_STOP 2

struct queue_state {
    SDL_AudioDeviceID device; // 0 while closed
    // Fragments begun since opening; it also tells the thread when the initial fill is over.
    int fragment_counter;
    int in_flight; // 1..32
    int stereo;
    int rate;
    int fragment_length;      // samples: rate / 64
    unsigned char *fragments; // 64 fragments of fragment bytes
    int *accumulators;
    wenk_mixer mixer;
    wenk_mutex *lock;
    pthread_t thread;
    int thread_running;
    int status; // QUEUE_STATUS_* bits, shared with the thread: atomic access only
};

static queue_state g_queue;

static int queue_stopping(void)
{
    return __atomic_load_n(&g_queue.status, __ATOMIC_SEQ_CST) & QUEUE_STATUS_STOP;
}

// One byte per sample and channel: 22050 Hz gives 344 samples, so 688 bytes in stereo. The result
// is right only once queue_open_device has set stereo.
static int fragment_bytes(void) { return g_queue.fragment_length * (g_queue.stereo ? 2 : 1); }

// Waits until fewer than in_flight fragments are waiting; a device that
// stops taking them is reset about once a second.
static void queue_wait_room(void)
{
    // One fragment less than in_flight, because the caller adds another straight after: with 8 in
    // flight and 688 bytes each, the wait ends at 4816 bytes.
    Uint32 limit = (Uint32)((g_queue.in_flight - 1) * fragment_bytes());
    if (SDL_GetQueuedAudioSize(g_queue.device) <= limit)
        return;
    SDL_Delay(15);
    // The 15 ms already slept count towards the first second, hence 985.
    int budget = 985;
    // The stop test lets queue_close get through even when the device has stalled.
    while (SDL_GetQueuedAudioSize(g_queue.device) > limit && !queue_stopping()) {
        SDL_Delay(15);
        budget -= 15;
        if (budget < 0) {
            // Emptying the queue brings it under the limit, so the loop ends at its next test and
            // mixing resumes.
            SDL_ClearQueuedAudio(g_queue.device);
            wenk_log("Audio thread: Timeout on fragment %d\n", g_queue.fragment_counter);
            budget = 1000;
        }
    }
}

static void *queue_thread(void *)
{
    wenk_log("Audio thread begin\n");
    int a = 0;
    while (!queue_stopping()) {
        // The first in_flight fragments go out without waiting, which builds up the mix-ahead.
        if (g_queue.fragment_counter >= g_queue.in_flight)
            queue_wait_room();
        g_queue.fragment_counter++;
        unsigned char *frag = g_queue.fragments + (size_t)a * fragment_bytes();
        // Held for the mix alone, not for the wait or the SDL call, so sound operations are not
        // blocked while the thread sleeps.
        wenk_mutex_lock(g_queue.lock);
        g_queue.mixer.output = frag;
        wenk_mixer_mix_block(&g_queue.mixer);
        wenk_mutex_unlock(g_queue.lock);
        // SDL copies the bytes, so the buffer is free for reuse when its turn comes again. A
        // failure is logged and noted in status, and the thread carries on.
        if (SDL_QueueAudio(g_queue.device, frag, (Uint32)fragment_bytes()) != 0) {
            wenk_log("Audio thread: Write error\n");
            __atomic_fetch_or(&g_queue.status, QUEUE_STATUS_ERROR, __ATOMIC_SEQ_CST);
        }
        a = (a + 1) % QUEUE_FRAGMENTS;
    }
    wenk_log("Audio thread end\n");
    __atomic_fetch_and(&g_queue.status, ~QUEUE_STATUS_STOP, __ATOMIC_SEQ_CST);
    return nullptr;
}

void wenk_audio_queue_configure(wenk_audio_queue_config *c)
{
    c->voices = wenk_option_int("sound-channels", 16);
    c->rate = wenk_option_int("sound-rate", 22050);
    // A fragment must hold at least one sample and fit the device's buffer.
    if (c->rate < 64 || c->rate > 64 * 65535) {
        wenk_log("Bad sound-rate %d, using 22050\n", c->rate);
        c->rate = 22050;
    }
    c->fragment_length = c->rate / 64;
    // Milliseconds to fragments of 1/64 s, rounded down: 125 gives 8, while 10 gives 0 and is
    // raised to 1.
    int ahead = wenk_option_int("sound-mixahead", 125) * 64 / 1000;
    c->in_flight = ahead < 1 ? 1 : ahead > 32 ? 32 : ahead;
}

// Also cleans up after a partly finished open, since null buffers and a null lock are accepted.
// The thread must not be running, because the memset wipes the state it uses.
static void queue_free(void)
{
    if (g_queue.device)
        SDL_CloseAudioDevice(g_queue.device);
    wenk_mutex_close(g_queue.lock);
    free(g_queue.fragments);
    free(g_queue.accumulators);
    memset(&g_queue, 0, sizeof g_queue);
}

// Without any output device the log says so in one line.
static int queue_open_device(void)
{
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = g_queue.rate;
    want.format = AUDIO_U8;
    want.channels = 2;
    want.samples = (Uint16)g_queue.fragment_length;
    // No callback is set, which puts the device in queue mode. Only the channel count may change,
    // so the rate and 8-bit format the mixer is set up for hold.
    g_queue.device = wenk_sdl_audio_open(&want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!g_queue.device) {
        wenk_log(wenk_sdl_audio_listed() ? "Can't open waveOut\n" : "No audio device\n");
        return 0;
    }
    g_queue.stereo = have.channels == 2;
    return 1;
}

// Needs stereo from queue_open_device to size the fragments. On failure it leaves what it did
// allocate to the caller's queue_free.
static int queue_allocate(void)
{
    int n = g_queue.fragment_length;
    g_queue.fragments = (unsigned char *)calloc(QUEUE_FRAGMENTS, (size_t)fragment_bytes());
    g_queue.accumulators = (int *)calloc((size_t)n * 2, sizeof(int));
    if (!g_queue.fragments || !g_queue.accumulators) {
        wenk_log("malloc() failed\n");
        return 0;
    }
    g_queue.lock = wenk_mutex_create();
    if (!g_queue.lock) {
        wenk_log("Can't create mutex\n");
        return 0;
    }
    wenk_mixer *m = &g_queue.mixer;
    m->left = g_queue.accumulators;
    m->right = g_queue.stereo ? g_queue.accumulators + n : nullptr;
    m->stereo = g_queue.stereo;
    m->rate = g_queue.rate;
    m->samples_per_block = n;
    // Matches the AUDIO_U8 format asked of the device; output is set by the thread before each
    // mix.
    m->sixteen_bit = 0;
    return 1;
}

static void queue_log_device(void)
{
    const char *name = SDL_GetAudioDeviceName(0, 0);
    wenk_log("Found a %s\n", name ? name : SDL_GetCurrentAudioDriver());
    wenk_log("Waveout rate: %d\n", g_queue.rate);
    wenk_log("Waveout channels: %d\n", g_queue.mixer.budget);
    // Back to milliseconds from whole fragments, so a setting of 100 becomes 6 fragments and logs
    // 93.
    wenk_log("Waveout mixahead: %d\n", g_queue.in_flight * 1000 / 64);
}

static wenk_audio *queue_open(wenk_window *)
{
    wenk_log("Opening waveOut audio...\n");
    if (g_queue.device) {
        wenk_log("Audio already open\n");
        return nullptr;
    }
    if (!wenk_sdl_audio_start()) {
        wenk_log("No audio device\n");
        return nullptr;
    }
    wenk_audio_queue_config cfg;
    wenk_audio_queue_configure(&cfg);
    g_queue.mixer.budget = cfg.voices;
    g_queue.rate = cfg.rate;
    g_queue.fragment_length = cfg.fragment_length;
    g_queue.in_flight = cfg.in_flight;
    // Opening the device is what tells whether there is one.
    if (!queue_open_device()) {
        queue_free();
        return nullptr;
    }
    queue_log_device();
    if (!queue_allocate()) {
        queue_free();
        return nullptr;
    }
    // The thread starts mixing at once, so the lock, buffers and mixer must be ready; while the
    // device is paused its fragments simply wait in SDL's queue.
    if (pthread_create(&g_queue.thread, nullptr, queue_thread, nullptr) != 0) {
        wenk_log("Can't create thread\n");
        queue_free();
        return nullptr;
    }
    g_queue.thread_running = 1;
    SDL_PauseAudioDevice(g_queue.device, 0);
    wenk_log("Audio opened!\n");
    return (wenk_audio *)&g_queue;
}

static void queue_close(wenk_audio *)
{
    if (!g_queue.device) {
        wenk_log("Can't close audio, not open\n");
        return;
    }
    wenk_log("Closing audio\n");
    if (g_queue.thread_running) {
        __atomic_fetch_or(&g_queue.status, QUEUE_STATUS_STOP, __ATOMIC_SEQ_CST);
        pthread_join(g_queue.thread, nullptr);
    }
    SDL_ClearQueuedAudio(g_queue.device);
    queue_free();
}

// --- sound slots: the mixer's operations under the mixer lock ---

static wenk_sound *q_new(wenk_audio *, int length, const unsigned char *data, int rate)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_sound *r = wenk_mixer_slot_new(&g_queue.mixer, length, data, rate);
    wenk_mutex_unlock(g_queue.lock);
    return r;
}

static wenk_sound *q_clone(wenk_sound *s)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_sound *r = wenk_mixer_slot_clone(s);
    wenk_mutex_unlock(g_queue.lock);
    return r;
}

static void q_free(wenk_sound *s)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_free(s);
    wenk_mutex_unlock(g_queue.lock);
}

static int q_play(wenk_sound *s)
{
    wenk_mutex_lock(g_queue.lock);
    int r = wenk_mixer_slot_play(s);
    wenk_mutex_unlock(g_queue.lock);
    return r;
}

static void q_stop(wenk_sound *s)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_stop(s);
    wenk_mutex_unlock(g_queue.lock);
}

static void q_rate(wenk_sound *s, int hz)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_set_rate(s, hz);
    wenk_mutex_unlock(g_queue.lock);
}

static void q_volume(wenk_sound *s, int v)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_set_volume(s, v);
    wenk_mutex_unlock(g_queue.lock);
}

static void q_pan(wenk_sound *s, int p)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_set_pan(s, p);
    wenk_mutex_unlock(g_queue.lock);
}

static void q_loop(wenk_sound *s, int f)
{
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_set_loop(s, f);
    wenk_mutex_unlock(g_queue.lock);
}

static int q_position(wenk_sound *s)
{
    wenk_mutex_lock(g_queue.lock);
    int r = wenk_mixer_slot_position(s);
    wenk_mutex_unlock(g_queue.lock);
    return r;
}

static void q_write(wenk_sound *s, int length, const unsigned char *data, int offset)
{
    // Sample data changes between fragments, never in the middle of a mix.
    wenk_mutex_lock(g_queue.lock);
    wenk_mixer_slot_write(s, length, data, offset);
    wenk_mutex_unlock(g_queue.lock);
}

// Entries are matched to wenk_audio_driver by position, so their order must follow its fields.
const wenk_audio_driver wenk_audio_queue_driver = {
    queue_open,
    wenk_audio_no_open_readback,
    queue_close,
    wenk_audio_nothing_to_update,
    wenk_audio_no_read_block,
    q_new,
    q_clone,
    q_free,
    q_play,
    q_stop,
    q_rate,
    q_volume,
    q_pan,
    q_loop,
    q_position,
    q_write,
};
