// Texture manager bookkeeping without a GL context: names, generations,
// purging, fitting and animations.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/tex.h"
#include "base/util_console.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

// Exercises the texture cache, its byte accounting and the .seq animations with GL switched off,
// so no driver is needed. A test writes small files into its own temporary folder, loads them by
// path and then checks ids, names, byte totals and console lines. Cached textures, the generation
// and the byte total belong to the process and are not reset by SetUp. Tests therefore compare
// totals as differences or start a new generation before they measure.
struct TexManager : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = ts_temp_dir("tex");
        tex_set_gl_available(0);
        tex_set_detail(0);
        util_console_clear();
    }
    std::string put(const std::string &name, const std::string &bytes)
    {
        std::string path = dir + "/" + name;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void.
        EXPECT_TRUE(ts_write_file(path, bytes));
        return path;
    }
    // Every colour byte is 0x40, so averaging down to smaller levels cannot change the value.
    std::string ppm(const std::string &name, int w, int h)
    {
        return put(name, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
                             std::string(w * h * 3, '\x40'));
    }
    // Counts lines rather than occurrences, over the whole ring whatever its write position. Clear
    // the console first when an exact count matters.
    int console_count(const char *text)
    {
        int n = 0;
        for (int i = 0; i < CONSOLE_LINES; i++)
            n += strstr(util_console.lines[i], text) != nullptr;
        return n;
    }
};

// A uniform R7 frame: the first pixel's residuals are its colour, the rest 0.
std::string r7_frame(int w, int h, unsigned char grey)
{
    // No length is stored, so the body must be exactly w * h * 4 bytes for the next frame to start
    // in the right place. A 2x2 frame is 7 header bytes plus 16.
    std::string body = "R7\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    std::string px(w * h * 4, '\0');
    px[0] = px[1] = px[2] = (char)grey;
    px[3] = (char)255;
    return body + px;
}

} // namespace

TEST_F(TexManager, RepeatFlagsFromName)
{
    // Bit 1 is horizontal and bit 2 vertical, so a plain "-repeat" gives 3. The dash is required,
    // and a letter after the word defeats the match.
    struct {
        const char *name;
        int flags;
    } cases[] = {
        {"@fence-repeat.png", 3}, {"@rail-hrepeat.png", 1}, {"@pole-vrepeat.png", 2},
        {"@plain.png", 0},        {"@repeat.png", 0},       {"@x-repeatx", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(tex_repeat_of(c.name), c.flags) << c.name;
}

TEST_F(TexManager, CacheMatchesIgnoringCaseWithWarning)
{
    std::string path = ppm("Sign.ppm", 4, 4);
    uint32_t id = tex_load(path.c_str());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(tex_load(path.c_str()), id);
    EXPECT_EQ(console_count("case mismatch"), 0);
    // No file has this spelling, so on a case-sensitive file system only the cache can answer.
    std::string other = dir + "/SIGN.PPM";
    EXPECT_EQ(tex_load(other.c_str()), id);
    EXPECT_EQ(tex_load(other.c_str()), id);
    // Both mismatched loads warn: the second spelling is not remembered as an alias.
    EXPECT_EQ(console_count(("Warning: case mismatch on '" + other + "'").c_str()), 2);
    // "!" is not part of the key: the cached texture answers
    EXPECT_EQ(tex_load(("!" + path).c_str()), id);
    EXPECT_STREQ(tex_name(id), path.c_str());
    EXPECT_EQ(tex_load((dir + "/missing.ppm").c_str()), 0u);
}

TEST_F(TexManager, PurgeByGeneration)
{
    // ctest runs each case in its own process, so this one starts before the
    // first race (generation 0) and its first texture is permanent
    std::string keep = ppm("keep.ppm", 2, 2), used = ppm("used.ppm", 2, 2),
                unused = ppm("unused.ppm", 2, 2);
    // When the whole binary runs in one process, an earlier test may have advanced the generation.
    // The check on the permanent texture is then skipped.
    int first = tex_generation() == 0;
    uint32_t k = tex_load(keep.c_str());
    tex_next_generation();
    uint32_t a = tex_load(used.c_str()), b = tex_load(unused.c_str());
    // Both textures are 2x2 RGB, (4 + 1) * 3 = 15 bytes each, so half of the total is the share of
    // one. The texture loaded before the generation changed is not in this sum.
    long bytes_a = tex_memory_total() / 2;
    tex_next_generation();
    EXPECT_EQ(tex_memory_total(), 0);
    EXPECT_EQ(tex_load(used.c_str()), a); // reuse counts its bytes again
    EXPECT_EQ(tex_memory_total(), bytes_a);
    // Only "used" was loaded again in the current generation, so it stays and "unused" goes. The
    // next round loads nothing, and "used" goes too.
    tex_purge();
    EXPECT_STREQ(tex_name(a), used.c_str());
    EXPECT_EQ(tex_name(b), nullptr);
    tex_next_generation();
    tex_purge();
    EXPECT_EQ(tex_name(a), nullptr);
    if (first) {
        EXPECT_STREQ(tex_name(k), keep.c_str());
    }
}

TEST_F(TexManager, FittingSizes)
{
    auto pyr_bytes = [](int w, int h) { return (long)img_mip_bytes(w, h, 3); };
    // 300x200 grows to the next powers of two, 512x256, with a warning. Detail 2 halves 1024 twice
    // to 256, while 256x64 is small enough to be left alone.
    struct {
        int w, h, detail;
        long bytes;
        int warns;
    } cases[] = {
        {300, 200, 0, pyr_bytes(512, 256), 1},
        {1024, 1024, 2, pyr_bytes(256, 256), 0},
        {256, 64, 2, pyr_bytes(256, 64), 0},
        {64, 16, 0, (1024 + 256 + 64 + 16 + 4 + 2 + 1) * 3, 0},
    };
    int n = 0;
    for (auto &c : cases) {
        util_console_clear();
        // A fresh name per case, since a repeated one would be answered from the cache instead of
        // being fitted again.
        std::string path = ppm("fit" + std::to_string(n++) + ".ppm", c.w, c.h);
        tex_set_detail(c.detail);
        long before = tex_memory_total();
        ASSERT_NE(tex_load(path.c_str()), 0u);
        EXPECT_EQ(tex_memory_total() - before, c.bytes) << c.w << "x" << c.h;
        EXPECT_EQ(console_count("Warning: Non power of 2 texture"), c.warns);
    }
    // "!" loads at full detail
    tex_set_detail(2);
    std::string big = ppm("big.ppm", 512, 512);
    long before = tex_memory_total();
    tex_load(("!" + big).c_str());
    EXPECT_EQ(tex_memory_total() - before, pyr_bytes(512, 512));
}

TEST_F(TexManager, FitKeepsOrReplacesBuffer)
{
    mip_pyramid *p = (mip_pyramid *)calloc(1, img_mip_bytes(8, 8, 4));
    int w = 8, h = 8;
    // With no level dropped the same pointer comes back, so p is still the buffer to free.
    EXPECT_EQ(tex_fit(p, &w, &h, 4, 3), p); // nothing to drop below 129
    mip_pyramid *q = (mip_pyramid *)calloc(1, img_mip_bytes(300, 200, 4));
    w = 300, h = 200;
    // The width and height are updated in place and the buffer may be replaced, so the result has
    // to be assigned back before q is used or freed.
    q = tex_fit(q, &w, &h, 4, 0);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    free(p);
    free(q);
}

TEST_F(TexManager, AnimationSteps)
{
    std::string frames = r7_frame(2, 2, 10) + r7_frame(2, 2, 20) + r7_frame(2, 2, 30);
    // With a start at 1000 and 64 ticks per step, 1127 is step 127 / 64 = 1 and 1128 is step 2.
    // Tick 1192 is step 3, which wraps to 0 when looping; without looping the last frame stays.
    // Ticks 999 and -5 both precede the start, yet expect frames 0 and 2.
    struct {
        int loop;
        int tick;
        int frame;
    } cases[] = {
        {0, 999, 0},   {0, 1063, 0}, {0, 1064, 1}, {0, 1127, 1}, {0, 1128, 2},
        {0, 99999, 2}, {0, -5, 2},   {1, 1128, 2}, {1, 1192, 0}, {1, 1256, 1},
    };
    // Indexed by the loop flag, so c.loop picks the sequence.
    uint32_t ids[2];
    for (int loop = 0; loop < 2; loop++) {
        std::string seq = "ANIM1\n3 3 64 " + std::to_string(loop) + "\n0 1 2\n" + frames;
        ids[loop] = tex_load(put("flag" + std::to_string(loop) + ".seq", seq).c_str());
        ASSERT_NE(ids[loop], 0u);
        EXPECT_EQ(tex_anim_shown(ids[loop]), 0);
        tex_anim_restart(ids[loop], 1000);
    }
    for (auto &c : cases) {
        tex_animate(c.tick);
        EXPECT_EQ(tex_anim_shown(ids[c.loop]), c.frame) << c.loop << " " << c.tick;
    }
    tex_anim_pause(ids[0]);
    // A running sequence would show frame 0 at its start tick; the paused one keeps frame 2.
    tex_animate(1000);
    EXPECT_EQ(tex_anim_shown(ids[0]), 2);
    // An unknown id gives -1, as 0 is a real frame.
    EXPECT_EQ(tex_anim_shown(12345), -1);
}

TEST_F(TexManager, BadSequencesAreRefused)
{
    std::string f = r7_frame(2, 2, 10);
    // The header holds the sequence length, frame count, step duration and loop flag. In "2 1 8 0"
    // the sequence "0 1" names frame 1, but the only frame is 0.
    struct {
        std::string seq;
        const char *message;
    } cases[] = {
        {"ANIM1\n1 1 0 0\n0\n" + f, "Error reading .seq header"},     // no duration
        {"ANIM1\n2 1 8 0\n0 1\n" + f, "Error reading .seq sequence"}, // index past the frames
        {"ANIM1\n1 1 8 0\n-1\n" + f, "Error reading .seq sequence"},
        {"ANIM1\n0 1 8 0\n" + f, "Error reading .seq header"},
        {"ANIM1\n1 2 8 0\n0\n" + f + r7_frame(4, 2, 9), "Width/height mismatch reading .seq"},
        {"ANIM1\n1 2 8 0\n0\n" + f + "XX\n", "Error reading .seq frame 1"},
        {"ANIM1\n1 1 8 0\n0\nPNG", "EOF while reading .seq"},
        {"ANIM1\n1 1 8 0\n0\nPNG /etc/passwd\n", "Can't read /etc/passwd"},
    };
    int n = 0;
    for (auto &c : cases) {
        util_console_clear();
        std::string path = put("bad" + std::to_string(n++) + ".seq", c.seq);
        EXPECT_EQ(tex_load(path.c_str()), 0u) << c.message;
        // Exactly one line per refusal, which is why the console is cleared for each case.
        EXPECT_EQ(console_count(c.message), 1) << c.message;
    }
}

TEST_F(TexManager, ImagesInMemory)
{
    // Leaves generation 0, whose entries are permanent and would survive the purge below.
    tex_next_generation();
    std::string path = ppm("ground.ppm", 4, 2);
    mip_pyramid *px;
    int w, h;
    ASSERT_EQ(tex_load_image(path.c_str(), &px, &w, &h), 1);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // Walks all levels: 4x2, 2x1 and 1x1 make 11 texels, or 44 bytes. The PPM has no alpha, so the
    // loader supplies 255.
    for (int i = 0; i < (int)img_mip_bytes(4, 2, 4); i += 4) {
        EXPECT_EQ(px[i], 0x40);
        EXPECT_EQ(px[i + 3], 255);
    }
    mip_pyramid *again;
    ASSERT_EQ(tex_load_image(path.c_str(), &again, &w, &h), 1);
    EXPECT_EQ(again, px);
    EXPECT_STREQ(tex_image_name(px), path.c_str());
    tex_next_generation();
    tex_next_generation();
    tex_purge();
    // After the purge px serves only as a lookup key and must not be dereferenced.
    EXPECT_EQ(tex_image_name(px), nullptr);
}
