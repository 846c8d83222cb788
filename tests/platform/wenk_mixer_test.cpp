// The software mixer: levels from volume and pan, the level table and
// clipping, the voice budget, zero-crossing level changes, looping, ring
// writes and resampling.
#include "platform/wenk_mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A mixer with its own buffers; stereo or mono, 8- or 16-bit output.
struct test_mixer {
    wenk_mixer m = {};
    std::vector<int> left, right;
    std::vector<short> out;
    // m points into the vectors, so a copy would still mix into the first one's buffers. out holds
    // 2 * n shorts, the size of a 16-bit stereo block.
    test_mixer(int n, int stereo, int rate = 22050, int budget = 16, int sixteen = 0)
        : left(n), right(n), out(2 * n)
    {
        m.output = out.data();
        m.left = left.data();
        m.right = right.data();
        m.budget = budget;
        m.stereo = stereo;
        m.rate = rate;
        m.samples_per_block = n;
        m.sixteen_bit = sixteen;
    }
    // 8-bit output is unsigned with 128 as silence; in stereo, frame i has its left side at byte 2
    // * i.
    int byte_at(int i) const { return ((const unsigned char *)out.data())[i]; }
};

// The buffer dies on return, so the tests need wenk_mixer_sound_new to have taken the samples by
// then. Rate 0 leaves the length as given.
wenk_mixer_sound *constant_sound(wenk_mixer *m, int length, int value)
{
    std::vector<unsigned char> data(length, (unsigned char)value);
    return wenk_mixer_sound_new(m, length, data.data(), 0);
}

TEST(WenkMixer, LevelsFromVolumeAndPan)
{
    // Values past the ends of the ranges, 99999 and -99999, must give the same levels as the ends
    // themselves.
    struct {
        int volume, pan, left, right;
    } cases[] = {
        {32767, 0, 15, 15}, {32767, -32768, 31, 0}, {32767, 32767, 0, 31}, {0, 0, 0, 0},
        {99999, 0, 15, 15}, {30000, 0, 14, 14},     {15000, 0, 7, 7},      {32767, -99999, 31, 0},
    };
    test_mixer t(16, 1);
    for (auto &c : cases) {
        wenk_mixer_sound *s = constant_sound(&t.m, 8, 128);
        wenk_mixer_sound_set_volume(s, c.volume);
        wenk_mixer_sound_set_pan(s, c.pan);
        // target is the level asked for; the level in use follows only during mixing, and nothing
        // is mixed here.
        EXPECT_EQ(s->left.target, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(s->right.target, c.right) << c.volume << " " << c.pan;
        wenk_mixer_sound_free(s);
    }
    test_mixer mono(16, 0);
    wenk_mixer_sound *s = constant_sound(&mono.m, 8, 128);
    // Pan still counts in mono: full right gives 31 on the left voice, where the centred sound in
    // LoopingAndEnding plays at 15.
    wenk_mixer_sound_set_pan(s, 32767); // mono output uses the left voice
    EXPECT_EQ(s->left.target, 31);
    wenk_mixer_sound_free(s);
}

TEST(WenkMixer, LevelTable)
{
    // The wanted values fit (v - 128) * level / 32 cut toward zero, then moved one nearer zero: 31
    // * 127 / 32 is 123 and gives 122, 16 * 64 / 32 is 32 and gives 31.
    struct {
        int level, v, want;
    } cases[] = {{31, 255, 122}, {31, 128, 0},  {31, 129, 0}, {31, 130, 0},
                 {31, 0, -123},  {31, 1, -122}, {0, 255, 0},  {16, 192, 31}};
    for (auto &c : cases)
        EXPECT_EQ(wenk_mixer_level_value(c.level, c.v), c.want) << c.level << " " << c.v;
}

TEST(WenkMixer, FullScaleVoicesClip)
{
    // Four voices of 122 make 488, so 8-bit output stops at 128 + 127 = 255 and 16-bit at 127 *
    // 256 = 32512, not 32767.
    struct {
        int voices, sixteen, want;
    } cases[] = {{1, 0, 128 + 122}, {4, 0, 255}, {1, 1, 122 * 256}, {4, 1, 32512}};
    for (auto &c : cases) {
        test_mixer t(8, 0, 22050, 16, c.sixteen);
        std::vector<wenk_mixer_sound *> sounds;
        for (int i = 0; i < c.voices; i++) {
            wenk_mixer_sound *s = constant_sound(&t.m, 64, 255);
            wenk_mixer_sound_set_pan(s, -32768);
            wenk_mixer_sound_play(s);
            sounds.push_back(s);
        }
        wenk_mixer_mix_block(&t.m);
        int got = c.sixteen ? t.out[3] : t.byte_at(3);
        EXPECT_EQ(got, c.want) << c.voices << " voices, 16-bit " << c.sixteen;
        for (auto *s : sounds)
            wenk_mixer_sound_free(s);
    }
}

TEST(WenkMixer, BudgetGoesToTheLoudest)
{
    // A stereo sound takes a left and a right voice, so a budget of 2 covers one sound. The quiet
    // one starts first, which shows that loudness decides and not the order.
    test_mixer t(32, 1, 22050, 2);
    wenk_mixer_sound *loud = constant_sound(&t.m, 100, 200);
    wenk_mixer_sound *quiet = constant_sound(&t.m, 100, 200);
    wenk_mixer_sound_set_volume(loud, 30000);  // levels 14 and 14
    wenk_mixer_sound_set_volume(quiet, 15000); // levels 7 and 7
    wenk_mixer_sound_play(quiet);
    wenk_mixer_sound_play(loud);
    wenk_mixer_mix_block(&t.m);
    // Level 14 of 200 gives 30, so 158; the quiet sound's 14 on top would make 172.
    int want = 128 + wenk_mixer_level_value(14, 200);
    EXPECT_EQ(t.byte_at(0), want);
    EXPECT_EQ(t.byte_at(1), want);
    EXPECT_EQ(t.byte_at(62), want);
    // The silent sound still keeps time.
    EXPECT_EQ(wenk_mixer_sound_position(quiet), 32);
    EXPECT_EQ(wenk_mixer_sound_position(loud), 32);
    wenk_mixer_sound_free(loud);
    wenk_mixer_sound_free(quiet);
}

TEST(WenkMixer, LevelChangesWaitForTheDataEnd)
{
    // A constant signal never crosses the middle: the old level holds until
    // the looping data wraps.
    test_mixer t(40, 0);
    wenk_mixer_sound *s = constant_sound(&t.m, 100, 200);
    wenk_mixer_sound_set_pan(s, -32768); // level 31
    wenk_mixer_sound_set_loop(s, 1);
    wenk_mixer_sound_play(s);
    int old_v = 128 + wenk_mixer_level_value(31, 200);
    wenk_mixer_mix_block(&t.m);
    // A level set before the start holds from the first block, with no crossing: 31 of 200 gives
    // 68, so 196.
    EXPECT_EQ(t.byte_at(39), old_v);
    wenk_mixer_sound_set_volume(s, 16384); // level 15
    int new_v = 128 + wenk_mixer_level_value(15, 200);
    wenk_mixer_mix_block(&t.m); // positions 40..79: old level
    EXPECT_EQ(t.byte_at(0), old_v);
    EXPECT_EQ(t.byte_at(39), old_v);
    wenk_mixer_mix_block(&t.m); // 80..99 old, then the wrap, then new
    EXPECT_EQ(t.byte_at(19), old_v);
    EXPECT_EQ(t.byte_at(20), new_v);
    EXPECT_EQ(t.byte_at(39), new_v);
    wenk_mixer_sound_free(s);
}

TEST(WenkMixer, LoopingAndEnding)
{
    // The 10 samples end inside the 16-sample block. Looping takes the last 6 from the start
    // again; otherwise they are silence, and the same mix unlinks the sound and resets its
    // position.
    struct {
        int loop, position_after;
        int last_sample;                         // output byte 15
    } cases[] = {{1, 6, 128 + 29}, {0, 0, 128}}; // level 15 of 192: 29
    for (auto &c : cases) {
        test_mixer t(16, 0);
        wenk_mixer_sound *s = constant_sound(&t.m, 10, 192); // level 15
        wenk_mixer_sound_set_loop(s, c.loop);
        wenk_mixer_sound_play(s);
        wenk_mixer_mix_block(&t.m);
        EXPECT_EQ(t.byte_at(9), 128 + wenk_mixer_level_value(15, 192));
        EXPECT_EQ(t.byte_at(15), c.last_sample) << "loop " << c.loop;
        EXPECT_EQ(wenk_mixer_sound_position(s), c.position_after);
        EXPECT_EQ((s->flags & WENK_MIXER_LINKED) != 0, c.loop == 1);
        wenk_mixer_sound_free(s);
    }
}

TEST(WenkMixer, StopRetiresAfterTheNextMix)
{
    test_mixer t(16, 1);
    wenk_mixer_sound *s = constant_sound(&t.m, 100, 192);
    EXPECT_EQ(wenk_mixer_sound_position(s), 0);
    wenk_mixer_sound_play(s);
    EXPECT_EQ(wenk_mixer_sound_position(s), 0); // restart pending
    wenk_mixer_mix_block(&t.m);
    EXPECT_EQ(wenk_mixer_sound_position(s), 16);
    wenk_mixer_sound_stop(s);
    // The stop is carried out by this mix; a sound still playing would stand at 32 after it.
    wenk_mixer_mix_block(&t.m);
    EXPECT_FALSE(s->flags & WENK_MIXER_LINKED);
    EXPECT_EQ(wenk_mixer_sound_position(s), 0);
    wenk_mixer_sound_free(s);
}

TEST(WenkMixer, RingWrites)
{
    test_mixer t(16, 0);
    std::vector<unsigned char> zeros(32768, 0);
    wenk_mixer_sound *s = wenk_mixer_sound_new(&t.m, 32768, zeros.data(), 0);
    ASSERT_NE(s, nullptr);
    std::vector<unsigned char> data(40000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)(i * 7);
    // Byte i belongs at i % 32768, and the first 40000 - 32768 = 7232 do not survive: data[32768]
    // lands at 0, data[39999] at 7231.
    wenk_mixer_sound_write(s, 40000, data.data(), 0);
    // The last 32768 bytes, starting at offset 7232.
    EXPECT_EQ(s->block->data[7232], data[7232]);
    EXPECT_EQ(s->block->data[32767], data[7232 + 32767 - 7232]);
    EXPECT_EQ(s->block->data[0], data[7232 + 32768 - 7232]);
    EXPECT_EQ(s->block->data[7231], data[39999]);
    const unsigned char small[4] = {1, 2, 3, 4};
    // Offset 65534 is taken modulo the length, giving 32766, so two bytes go to the front.
    wenk_mixer_sound_write(s, 4, small, 32766 + 32768); // wraps at the end
    EXPECT_EQ(s->block->data[32766], 1);
    EXPECT_EQ(s->block->data[32767], 2);
    EXPECT_EQ(s->block->data[0], 3);
    EXPECT_EQ(s->block->data[1], 4);
    wenk_mixer_sound *c = wenk_mixer_sound_clone(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->block, s->block);
    EXPECT_EQ(s->block->refs, 2);
    // Freeing the clone drops only its own reference; s still needs the shared samples.
    wenk_mixer_sound_free(c);
    EXPECT_EQ(s->block->refs, 1);
    wenk_mixer_sound_free(s);
}

TEST(WenkMixer, ResamplesToTheOutputRate)
{
    test_mixer t(16, 1, 88320);
    unsigned char src[100];
    for (int i = 0; i < 100; i++)
        src[i] = (unsigned char)i;
    wenk_mixer_sound *s = wenk_mixer_sound_new(&t.m, 100, src, 22050);
    ASSERT_NE(s, nullptr);
    // 100 * 88320 / 22050 is 400.5, cut to 400. Source places are cut too: 7 / 4 is 1.75 and takes
    // sample 1, 399 / 4 takes 99.
    EXPECT_EQ(s->block->length, 400);
    EXPECT_EQ(s->block->data[0], 0);
    EXPECT_EQ(s->block->data[7], 1);
    EXPECT_EQ(s->block->data[399], 99);
    EXPECT_EQ(wenk_mixer_sound_new(&t.m, 0, src, 0), nullptr);
    wenk_mixer_sound_free(s);
}

} // namespace
