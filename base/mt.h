// The race's random numbers: one global 32-bit Mersenne Twister MT19937.
// Race set-up seeds it from the world tick; roost and the auto pilot draw
// from it, so a seed repeats a race. One word is regenerated per draw; the
// output equals the published generator's. Before any seeding the state is
// all zero and every draw is 0. Main thread only.
#pragma once

#include <stdint.h>

enum { MT_WORDS = 624 };

struct mt_state {
    uint32_t words[MT_WORDS];
    int32_t index; // next word to regenerate; 624 right after seeding
};

// Seeds the generator (the published initialisation).
void mt_seed(uint32_t seed);
// The next 32-bit output.
uint32_t mt_next(void);
