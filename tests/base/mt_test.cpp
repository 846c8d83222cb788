// MT19937 against the reference generator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>

#include "base/mt.h"

// Runs in a fresh process, so no other test has seeded the generator yet.
TEST(Mt, DrawsBeforeSeedingAreZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            uint32_t any = 0;
            for (int i = 0; i < 700; i++)
                any |= mt_next();
            exit(any == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Mt, DefaultSeedReferenceOutputs)
{
    mt_seed(5489);
    const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t x : first)
        EXPECT_EQ(mt_next(), x);
    for (int i = 5; i < 9999; i++)
        mt_next();
    EXPECT_EQ(mt_next(), 4123659995u); // the 10000th output
}

TEST(Mt, MatchesReferenceAndRepeats)
{
    for (uint32_t seed : {0u, 1u, 19800u, 0xffffffffu}) {
        std::mt19937 ref(seed);
        mt_seed(seed);
        for (int i = 0; i < 2000; i++)
            ASSERT_EQ(mt_next(), ref()) << "seed " << seed << " draw " << i;
        mt_seed(seed);
        std::mt19937 again(seed);
        EXPECT_EQ(mt_next(), again());
    }
}
