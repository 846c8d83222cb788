// SDL's audio output as both sound drivers start and open it. On a machine
// without a sound card the audio libraries behind SDL print their failures
// straight to standard error, many lines at every start; the drivers log
// the outcome in words instead, so those lines are kept off standard error
// while SDL looks for a device.
#include "platform/wenk_sdl.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

// Points standard error at /dev/null; the saved descriptor, or -1 when it
// could not be done (then nothing was changed).
static int stderr_quiet_begin(void)
{
    fflush(stderr);
    int saved = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0 || dup2(null, 2) < 0) {
        if (saved >= 0)
            close(saved);
        if (null >= 0)
            close(null);
        return -1;
    }
    close(null);
    return saved;
}

static void stderr_quiet_end(int saved)
{
    if (saved < 0)
        return;
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
}

int wenk_sdl_audio_start(void)
{
    static int tried = 0, started = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return 1;
    if (tried)
        return started;
    tried = 1;
    int saved = stderr_quiet_begin();
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    stderr_quiet_end(saved);
    return started;
}

SDL_AudioDeviceID wenk_sdl_audio_open(const SDL_AudioSpec *want, SDL_AudioSpec *have,
                                      int allowed_changes)
{
    int saved = stderr_quiet_begin();
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, want, have, allowed_changes);
    stderr_quiet_end(saved);
    return dev;
}

int wenk_sdl_audio_listed(void) { return SDL_GetNumAudioDevices(0) > 0; }
