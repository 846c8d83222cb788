// The audio front end: picks a driver at open and forwards every operation
// to the current one. Without a current driver the operations do nothing.
#include "platform/wenk_audio.h"
#include "platform/wenk_audio_drivers.h"
#include "platform/wenk_log.h"

// Keeps one driver table pointer that doubles as the open flag: both open functions refuse while
// it is set, and close clears it. Every other call checks it and its own handle before jumping
// through the table. Sound calls carry no driver of their own, so a sound must only be used while
// the driver that made it is current.
static const wenk_audio_driver *g_current = nullptr;

const wenk_audio_driver *wenk_audio_current_driver(void) { return g_current; }

static wenk_audio *try_driver(const wenk_audio_driver *d, wenk_window *w)
{
    // The driver becomes current only once its open succeeds, so a failed try leaves the way free
    // for the next driver.
    wenk_audio *a = d->open(w);
    if (a)
        g_current = d;
    return a;
}

wenk_audio *wenk_audio_open(wenk_window *w)
{
    if (g_current)
        return nullptr;
    wenk_audio *a = nullptr;
    if (wenk_option_bool("dsnd", 1))
        a = try_driver(&wenk_audio_buffer_driver, w);
    // Reached with a null handle both when the first driver is switched off and when it failed to
    // open.
    if (!a && wenk_option_bool("waveout", 1))
        a = try_driver(&wenk_audio_queue_driver, w);
    return a;
}

wenk_audio *wenk_audio_open_readback(wenk_window *w, int rate, int samples_per_block)
{
    if (g_current)
        return nullptr;
    // Calls the readback table directly, since no driver is current yet; the options that choose a
    // device play no part.
    wenk_audio *a = wenk_audio_readback_driver.open_readback(w, rate, samples_per_block);
    if (a)
        g_current = &wenk_audio_readback_driver;
    return a;
}

void wenk_audio_close(wenk_audio *a)
{
    if (!g_current || !a)
        return;
    // The driver closes while still current; clearing the pointer afterwards turns later calls
    // into no-ops and allows a new open.
    g_current->close(a);
    g_current = nullptr;
}

int wenk_audio_update(wenk_audio *a) { return g_current && a ? g_current->update(a) : 0; }

const unsigned char *wenk_audio_read_block(wenk_audio *a)
{
    return g_current && a ? g_current->read_block(a) : nullptr;
}

wenk_sound *wenk_sound_new(wenk_audio *a, int length, const unsigned char *data, int rate)
{
    return g_current && a ? g_current->sound_new(a, length, data, rate) : nullptr;
}

wenk_sound *wenk_sound_clone(wenk_sound *s)
{
    // The copy comes from the current driver, so it falls under the same lifetime rule as its
    // source.
    return g_current && s ? g_current->sound_clone(s) : nullptr;
}

void wenk_sound_free(wenk_sound *s)
{
    if (g_current && s)
        g_current->sound_free(s);
}

int wenk_sound_play(wenk_sound *s) { return g_current && s ? g_current->sound_play(s) : 0; }

void wenk_sound_stop(wenk_sound *s)
{
    if (g_current && s)
        g_current->sound_stop(s);
}

void wenk_sound_set_rate(wenk_sound *s, int hz)
{
    if (g_current && s)
        g_current->set_rate(s, hz);
}

void wenk_sound_set_volume(wenk_sound *s, int volume)
{
    if (g_current && s)
        g_current->set_volume(s, volume);
}

void wenk_sound_set_pan(wenk_sound *s, int pan)
{
    if (g_current && s)
        g_current->set_pan(s, pan);
}

void wenk_sound_set_loop(wenk_sound *s, int flag)
{
    if (g_current && s)
        g_current->set_loop(s, flag);
}

int wenk_sound_get_position(wenk_sound *s)
{
    return g_current && s ? g_current->get_position(s) : 0;
}

void wenk_sound_write(wenk_sound *s, int length, const unsigned char *data, int offset)
{
    if (g_current && s)
        g_current->write(s, length, data, offset);
}
