// MT19937, regenerating one word per draw instead of all 624 at once; the
// output sequence is the published generator's.
#include "base/mt.h"

// Zero-initialised, so draws before the first seeding are all 0.
static mt_state mt;

void mt_seed(uint32_t seed)
{
    mt.words[0] = seed;
    for (uint32_t i = 1; i < MT_WORDS; i++)
        mt.words[i] = 1812433253u * (mt.words[i - 1] ^ (mt.words[i - 1] >> 30)) + i;
    mt.index = MT_WORDS;
}

uint32_t mt_next(void)
{
    if (mt.index >= MT_WORDS || mt.index < 0)
        mt.index = 0;
    int i = mt.index;
    uint32_t y = (mt.words[i] & 0x80000000u) | (mt.words[(i + 1) % MT_WORDS] & 0x7fffffffu);
    uint32_t w = mt.words[(i + 397) % MT_WORDS] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0);
    mt.words[i] = w;
    mt.index++;
    w ^= w >> 11;
    w ^= (w << 7) & 0x9d2c5680u;
    w ^= (w << 15) & 0xefc60000u;
    w ^= w >> 18;
    return w;
}
