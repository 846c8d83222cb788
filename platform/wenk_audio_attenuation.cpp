// Volume and pan as attenuations in hundredths of a decibel, and those as
// linear gains: a centred sound plays 6 dB below full, a fully panned one at
// full volume on its side.
#include "platform/wenk_audio_drivers.h"

#include <math.h>

static int g_atten[1025];
static int g_atten_built = 0;

static void atten_build(void)
{
    if (g_atten_built)
        return;
    g_atten[0] = -10000;
    for (int i = 1; i < 1024; i++)
        g_atten[i] = (int)(2000.0 * log10(i / 1024.0));
    g_atten[1024] = 0;
    g_atten_built = 1;
}

int wenk_audio_attenuation(int v)
{
    atten_build();
    if (v < 0)
        return -10000;
    if (v > 32767)
        return 0;
    int i = v / 32;
    return g_atten[i] + ((g_atten[i + 1] - g_atten[i]) * (v % 32)) / 32;
}

void wenk_audio_volume_pan(int volume, int pan, int *volume_cb, int *pan_cb)
{
    int mag = pan < 0 ? -pan : pan;
    *pan_cb = pan < 0 ? wenk_audio_attenuation(32767 + pan) : -wenk_audio_attenuation(32767 - pan);
    *volume_cb = wenk_audio_attenuation((int)(((long long)(mag / 2) + 16384) * volume / 32768));
}

void wenk_audio_gains(int volume_cb, int pan_cb, float *left, float *right)
{
    // A negative pan attenuates the right side, a positive one the left.
    float g = volume_cb <= -10000 ? 0.0f : powf(10.0f, volume_cb / 2000.0f);
    float l = pan_cb > 0 ? (pan_cb >= 10000 ? 0.0f : powf(10.0f, -pan_cb / 2000.0f)) : 1.0f;
    float r = pan_cb < 0 ? (pan_cb <= -10000 ? 0.0f : powf(10.0f, pan_cb / 2000.0f)) : 1.0f;
    *left = g * l;
    *right = g * r;
}
