// Image readers and writers on files made in a temporary folder.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/image.h"
#include "base/scan.h"
#include "base/stream.h"
#include "base/util_console.h"
#include "platform/wenk.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_image.h"
#include "tests/support/ts_temp.h"

namespace {

// Writes small image files into a temporary folder, reads them back through the game's readers and
// compares the pixels, or the refusal, with values worked out by hand. The inputs come from raw
// bytes, from libpng called directly and from a predictive encoder kept here, so a reader is not
// only checked against the game's own writers. A reader that succeeds hands over a malloc'd
// buffer, which the test frees; one that refuses returns 0. Tests that reuse a file name overwrite
// the file of the case before.
struct ImageIo : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = ts_temp_dir("img"); }
    std::string put(const char *name, const std::string &bytes)
    {
        std::string path = dir + "/" + name;
        // EXPECT does not stop the test, so the path comes back even when the write failed and the
        // reader's own check then fails as well.
        EXPECT_TRUE(ts_write_file(path, bytes));
        return path;
    }
    // A PNG written directly with libpng: any colour type and depth, text chunks.
    std::string put_png(const char *name, int w, int h, int depth, int type,
                        const std::vector<uint8_t> &data, const char *text = nullptr)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // The text has to be set before png_write_info, which writes it ahead of the pixels.
        if (text) {
            png_text t = {};
            t.compression = PNG_TEXT_COMPRESSION_NONE;
            t.key = (png_charp) "Comment";
            t.text = (png_charp)text;
            png_set_text(png, info, &t, 1);
        }
        png_write_info(png, info);
        // The row length is derived from the data, so data must be h packed rows of equal size:
        // two 1-bit pixels are one byte, two 16-bit RGB pixels are twelve.
        size_t row = data.size() / h;
        for (int y = 0; y < h; y++)
            png_write_row(png, data.data() + y * row);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return path;
    }
};

// Gives the reader's own result, or -1 when the file does not open, so a test that expects a
// refusal (0) cannot pass on a missing file.
int read_rgb(const std::string &path, mip_pyramid **pix, int *w, int *h)
{
    stream *s = fs_open(path.c_str(), "rb");
    if (!s)
        return -1;
    int ok = img_read_rgb_stream(s, pix, w, h);
    fs_close(s);
    return ok;
}

// Predictive encoding of w x h pixels of c channels (the test's own encoder).
std::string encode_pred(const char *magic, int w, int h, int c, const std::vector<uint8_t> &px)
{
    // The header has no maxval, and the comment line in it makes the reader skip comments before
    // the size.
    std::string out = std::string(magic) + "\n# made by the test\n" + std::to_string(w) + " " +
                      std::to_string(h) + "\n";
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < c; k++) {
                // Channels are interleaved but predicted apart: a neighbour is the same channel k
                // of another pixel.
                auto at = [&](int xx, int yy) { return (int)px[(yy * w + xx) * c + k]; };
                // The first pixel is predicted as 0, the rest of the top row from the left, the
                // left column from above, and all others as left + above - above-left.
                int p = 0;
                if (y == 0 && x > 0)
                    p = at(x - 1, 0);
                else if (x == 0 && y > 0)
                    p = at(0, y - 1);
                else if (x > 0 && y > 0) {
                    p = at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
                    // The clamp is part of the format: a decoder that leaves it out goes wrong
                    // where the gradient overshoots. With left 255, above 250 and above-left 0 the
                    // sum 505 becomes 255.
                    p = p < 0 ? 0 : p > 255 ? 255 : p;
                }
                // The difference wraps modulo 256: 30 predicted as 255 is stored as 31, and 255 +
                // 31 wraps back to 30 on reading.
                out += (char)(uint8_t)(at(x, y) - p);
            }
    return out;
}

} // namespace

TEST_F(ImageIo, PpmRawPlainAndRescaled)
{
// Keeps the zero bytes inside a literal, where a plain conversion to std::string would stop at the
// first; the - 1 drops the terminator. It works on literals only, as sizeof a pointer is not the
// length.
#define BYTES(x) std::string(x, sizeof(x) - 1)
    // Samples are scaled to 0..255 by their maxval: with maxval 15, 7 becomes 7 * 255 / 15 = 119
    // and 1 becomes 17.
    struct {
        std::string bytes;
        unsigned char want[6];
    } cases[] = {
        {BYTES("P6\n2 1\n255\n\x01\x02\x03\xff\x80\x00"), {1, 2, 3, 255, 128, 0}},
        {BYTES("P6 # comment\n# more\n2 1 15 \x0f\x00\x07\x01\x02\x03"), {255, 0, 119, 17, 34, 51}},
        {BYTES("P3\n2 1\n255\n1 2 3\n# mid\n255 128 0\n"), {1, 2, 3, 255, 128, 0}},
        // plain samples above maxval are full scale, also where v * 255 would
        // overflow an int
        {BYTES("P3 2 1 15 16 1073741824 99999999 15 7 3\n"), {255, 255, 255, 255, 119, 51}},
    };
    for (auto &c : cases) {
        std::string path = put("a.ppm", c.bytes);
        mip_pyramid *pix = nullptr;
        int w, h;
        ASSERT_EQ(read_rgb(path, &pix, &w, &h), 1) << c.bytes.c_str();
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(0, memcmp(pix, c.want, 6)) << c.bytes.c_str();
        free(pix);
    }
}

TEST_F(ImageIo, BadHeadersAreRefused)
{
    const char *cases[] = {
        "P7\n2 2\n255\n",           // unknown magic
        "P6\n-2 2\n255\n",          // negative width
        "P6\n2 2\n0\n",             // maxval 0
        "P6\n2 2\n256\n",           // maxval above one byte
        "P6\n100000 100000\n255\n", // too large
        "P6\n2\n",                  // header cut short
        "P6\n0 4\n255\n",           // empty image
        "R7\n99999999999 1\n",      // size that overflows
        "",                         // nothing at all
    };
    for (const char *c : cases) {
        std::string path = put("bad.ppm", c);
        mip_pyramid *pix = nullptr;
        int w, h;
        EXPECT_EQ(read_rgb(path, &pix, &w, &h), 0) << c;
        // A refusal leaves the pointer null, so there is nothing to free.
        EXPECT_EQ(pix, nullptr);
    }
}

// A header can claim gigabytes in a few bytes: every reader refuses an
// image whose file cannot hold its pixels, and one larger than any texture,
// before allocating for it, and logs the refusal once with the name and why
// (asked again, as every billboard of a texture asks, it stays one line).
TEST_F(ImageIo, ImagesTheirFileCannotHoldAreRefusedWithOneLogLine)
{
    std::string log = dir + "/log.txt";
    setenv("WENK_LOGFILE", log.c_str(), 1);
    // The variable is set before this reset, and the log is reset once more before the file is
    // read back.
    wenk_log_reset();
    img_refused_forget();
    // A side of 8192 gets as far as the check for missing pixels while 20000 is refused for its
    // size, so the limit lies between them. The size is checked first, as wide.ppm has no pixels
    // either. deep.ppm does hold its 2 x 3 samples of two bytes, which leaves the maxval as the
    // only reason to refuse it.
    struct {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"claim.r7", "R7 8192 8192\n", "the file ends before its pixels"},
        {"claim.ppm", "P3 8192 8192 255\n", "the file ends before its pixels"},
        {"plain.ppm", "P3 2510 2510 1\n" + std::string(30, '1'), "the file ends before its pixels"},
        {"short.ppm", BYTES("P6\n2 1\n255\n\x09\x09"), "the file ends before its pixels"},
        {"short.pgm", BYTES("P5\n3 1\n255\n\x05"), "the file ends before its pixels"},
        {"wide.ppm", "P6 20000 1 255\n", "larger than any texture the game can use"},
        {"deep.ppm", "P6 2 1 65535\n" + std::string(12, 'x'), "its maxval 65535 is not 1 to 255"},
        {"claim.png", ts_png_claiming(8192, 8192), "the file ends before its pixels"},
        {"wide.png", ts_png_claiming(20000, 2), "larger than any texture the game can use"},
    };
    for (auto &c : cases) {
        std::string path = put(c.name, c.bytes);
        for (int twice = 0; twice < 2; twice++) {
            mip_pyramid *pix = nullptr;
            int w, h;
            // The reader is picked by the file name: img_read_pgm, img_load_rgba for PNG, or the
            // RGB stream reader.
            if (strstr(c.name, ".pgm")) {
                stream *s = fs_open(path.c_str(), "rb");
                EXPECT_EQ(img_read_pgm(s, &pix, &w, &h), 0) << c.name;
                fs_close(s);
            } else if (strstr(c.name, ".png")) {
                EXPECT_EQ(img_load_rgba(path.c_str(), &pix, &w, &h), 0) << c.name;
            } else {
                EXPECT_EQ(read_rgb(path, &pix, &w, &h), 0) << c.name;
            }
            EXPECT_EQ(pix, nullptr) << c.name;
        }
    }
    wenk_log_reset();
    unsetenv("WENK_LOGFILE");
    std::string text = ts_read_file(log);
    for (auto &c : cases) {
        // The full path is part of the text searched for, so one case cannot match the line of
        // another.
        std::string line = "Warning: image '" + dir + "/" + c.name + "' refused: ";
        size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << c.name << " logged twice";
        // Cut at the line's end, so that the reason must stand in this line and not in a later
        // one.
        std::string said = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

TEST_F(ImageIo, PgmRawAndPlain)
{
    // Both files hold 5, 6, 7; the plain one has a comment between its samples, which must be
    // skipped there too.
    const char *cases[] = {"P5\n3 1\n255\n\x05\x06\x07", "P2 3 1 255 5 6\n#c\n 7"};
    for (const char *c : cases) {
        std::string path = put("g.pgm", c);
        stream *s = fs_open(path.c_str(), "rb");
        unsigned char *g = nullptr;
        int w, h;
        ASSERT_EQ(img_read_pgm(s, &g, &w, &h), 1) << c;
        fs_close(s);
        EXPECT_EQ(w * h, 3);
        EXPECT_EQ(g[0], 5);
        EXPECT_EQ(g[2], 7);
        free(g);
    }
}

TEST_F(ImageIo, PredictiveChannels)
{
    int w = 3, h = 2;
    std::vector<uint8_t> px = {0,   0, 0, 0, 250, 10, 3,  200, 5,  250, 7,  100,
                               255, 1, 2, 9, 30,  60, 90, 120, 77, 88,  99, 255};
    // R7 carries four channels but is read as RGB here, so the fourth is decoded and dropped:
    // pixel i is at i * 4 in the source and at i * 3 in the result.
    std::string r7 = put("a.r7", encode_pred("R7", w, h, 4, px));
    mip_pyramid *pix = nullptr;
    int rw, rh;
    ASSERT_EQ(read_rgb(r7, &pix, &rw, &rh), 1);
    for (int i = 0; i < w * h; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(pix[i * 3 + k], px[i * 4 + k]) << i;
    free(pix);

    std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 100, 0, 0, 255, 255, 9, 9, 9};
    std::string r6 = put("a.r6", encode_pred("R6", w, h, 3, rgb));
    stream *s = fs_open(r6.c_str(), "rb");
    // img_read_pred takes the magic as an argument and goes on from the stream behind it, so the
    // caller must read that word first. %15s leaves room for the terminator in 16 bytes.
    char magic[16];
    ASSERT_EQ(fs_scanf(s, "%15s", magic), 1);
    ASSERT_EQ(img_read_pred(magic, s, 4, &pix, &rw, &rh), 1);
    fs_close(s);
    for (int i = 0; i < w * h; i++) {
        EXPECT_EQ(0, memcmp(pix + i * 4, &rgb[i * 3], 3)) << i;
        // R6 has no alpha; asked for four channels, the reader fills in 255.
        EXPECT_EQ(pix[i * 4 + 3], 255);
    }
    free(pix);
}

TEST_F(ImageIo, Grey16RoundTrip)
{
    // 0x1234 has two different bytes, so a mix-up of byte order would show as 0x3412; 0 and 65535
    // are the ends of the range.
    uint16_t samples[] = {0, 1, 0x1234, 0xfffe, 65535, 300};
    std::string path = dir + "/h.png";
    ASSERT_EQ(img_write_png_grey16(path.c_str(), samples, 3, 2), 1);
    uint16_t *back = nullptr;
    int w, h;
    ASSERT_EQ(img_read_png_grey16(path.c_str(), &back, &w, &h), 1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(0, memcmp(back, samples, sizeof samples));
    free(back);

    // 8-bit grey widens by repeating the byte
    std::string g8 = put_png("g8.png", 2, 1, 8, PNG_COLOR_TYPE_GRAY, {0x12, 0xff});
    ASSERT_EQ(img_read_png_grey16(g8.c_str(), &back, &w, &h), 1);
    EXPECT_EQ(back[0], 0x1212);
    EXPECT_EQ(back[1], 0xffff);
    free(back);
}

TEST_F(ImageIo, RgbWriterTakesRowsBottomFirst)
{
    unsigned char rows[] = {1, 2, 3, 4, 5, 6, /* bottom row first */ 7, 8, 9, 10, 11, 12};
    std::string path = dir + "/shot.png";
    ASSERT_EQ(img_write_png_rgb(path.c_str(), rows, 2, 2), 1);
    mip_pyramid *pix = nullptr;
    int w, h, c;
    char *opt = nullptr;
    ASSERT_EQ(img_read_png(path.c_str(), &pix, &w, &h, &c, &opt), 1);
    EXPECT_EQ(c, 3);
    // The reader gives the top row first, so the row written last comes back first.
    const unsigned char want[] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, memcmp(pix, want, 12));
    EXPECT_EQ(opt, nullptr);
    free(pix);
    // a writer that cannot open its file fails
    // a writer that cannot make its file fails and leaves nothing behind
    put("plain", "x");
    // "plain" is an ordinary file, so no file can be made below it, whatever the user's rights.
    EXPECT_EQ(img_write_png_rgb((dir + "/plain/x.png").c_str(), rows, 2, 2), 0);
    // A write that fails after the file was made (the disk full: files may
    // not grow past 100 bytes) removes its temporary file and keeps the old
    // image.
    std::string keep = put("keep.png", "old image");
    // 64 x 64 x 3 = 12288 varied bytes: a flat image might compress to less than the 100 bytes
    // allowed and be written after all.
    std::vector<unsigned char> noise((size_t)3 * 64 * 64);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = (unsigned char)(i * 7919 >> 3);
    struct rlimit was, small;
    getrlimit(RLIMIT_FSIZE, &was);
    // Only the soft limit is lowered; with the hard limit kept, the old value can be restored
    // without privileges.
    small = {100, was.rlim_max};
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error, so it must be set before the limit.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is only checked once the limit is back, as the report of a failed check may
    // itself go to a file.
    int written = img_write_png_rgb(keep.c_str(), noise.data(), 64, 64);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(fopen((keep + ".tmp").c_str(), "rb"), nullptr);
    FILE *f = fopen(keep.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char back[16] = "";
    // "old image" is nine bytes; the larger buffer would show a longer file.
    EXPECT_EQ(fread(back, 1, sizeof back, f), 9u);
    fclose(f);
}

TEST_F(ImageIo, PngColourTypesBecomeRgbOrRgba)
{
    // 16-bit samples keep their high byte (1, 0 becomes 1), and the top bit of 0x80 is the first
    // 1-bit pixel, widened to 255. Grey is repeated into three channels, and only the first ch
    // bytes of the wanted pixel are compared.
    struct {
        int depth, type;
        std::vector<uint8_t> data;
        int channels;
        unsigned char first[4];
    } cases[] = {
        {8, PNG_COLOR_TYPE_GRAY, {0x40, 0x80}, 3, {0x40, 0x40, 0x40, 0}},
        {8, PNG_COLOR_TYPE_GRAY_ALPHA, {0x40, 0x10, 0x80, 0x20}, 4, {0x40, 0x40, 0x40, 0x10}},
        {16, PNG_COLOR_TYPE_RGB, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, 3, {1, 2, 3, 0}},
        {1, PNG_COLOR_TYPE_GRAY, {0x80}, 3, {255, 255, 255, 0}},
    };
    for (auto &c : cases) {
        std::string path = put_png("c.png", 2, 1, c.depth, c.type, c.data);
        mip_pyramid *pix = nullptr;
        int w, h, ch;
        ASSERT_EQ(img_read_png(path.c_str(), &pix, &w, &h, &ch, nullptr), 1);
        EXPECT_EQ(ch, c.channels);
        EXPECT_EQ(0, memcmp(pix, c.first, ch)) << c.type;
        free(pix);
    }
    // not a PNG at all
    std::string junk = put("j.png", "not a png file");
    mip_pyramid *pix = nullptr;
    int w, h, ch;
    EXPECT_EQ(img_read_png(junk.c_str(), &pix, &w, &h, &ch, nullptr), 0);
}

TEST_F(ImageIo, MaxAlphaFromTextChunkOrSideFile)
{
    // 2 x 2 RGBA, one opaque texel: the next level's alpha is 63, or 255 with max alpha
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The text chunk and the side file are joined, chunk first, with the side file's newline kept;
    // with neither, the options stay null.
    struct {
        const char *chunk, *side;
        int alpha;
        const char *options;
    } cases[] = {
        {nullptr, nullptr, 63, nullptr},
        {"[mip_max_alpha]", nullptr, 255, "[mip_max_alpha]"},
        {"[numberbackground:1]", "[mip_max_alpha]\n", 255, "[numberbackground:1][mip_max_alpha]\n"},
    };
    for (auto &c : cases) {
        std::string path = put_png("t.png", 2, 2, 8, PNG_COLOR_TYPE_RGBA, px, c.chunk);
        // The cases share one file name, so a side file left from another case would add its
        // options to this one.
        remove((path + ".info").c_str());
        if (c.side)
            put("t.png.info", c.side);
        mip_pyramid *pix = nullptr;
        int w, h, ch;
        char *opt = nullptr;
        ASSERT_EQ(img_read_png(path.c_str(), &pix, &w, &h, &ch, &opt), 1);
        // Level 0 takes 2 x 2 x 4 = 16 bytes, so this is the alpha of the single texel of level 1:
        // 255 / 4 = 63, or the largest, 255.
        EXPECT_EQ(pix[16 + 3], c.alpha);
        if (c.options)
            EXPECT_STREQ(opt, c.options);
        else
            EXPECT_EQ(opt, nullptr);
        free(opt);
        free(pix);
    }
}

TEST_F(ImageIo, CustomMipLayout)
{
    // 64 x 96: level 0 the top 64 rows, level 1 the 32 x 32 block below it at
    // the left, levels 2.. down the column at x = 32. Each pixel's red is its
    // level number.
    int W = 64, H = 96;
    // The 200 left in the unused areas matches no level number, so a level read from the wrong
    // place is noticed.
    std::vector<uint8_t> px(W * H * 3, 200);
    auto fill = [&](int x0, int y0, int w, int h, uint8_t v) {
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                px[(y * W + x) * 3] = v;
    };
    fill(0, 0, 64, 64, 0);
    fill(0, 64, 32, 32, 1);
    // y moves on by the old size before s is halved: levels 2 to 6 start at rows 64, 80, 88, 92
    // and 94.
    for (int k = 2, y = 64, s = 16; s >= 1; k++, y += s, s /= 2)
        fill(32, y, s, s, (uint8_t)k);
    std::string path = put_png("m.png", W, H, 8, PNG_COLOR_TYPE_RGB, px, "[mip_custom]");
    mip_pyramid *pix = nullptr;
    int w, h, ch;
    ASSERT_EQ(img_read_png(path.c_str(), &pix, &w, &h, &ch, nullptr), 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    for (int k = 0; k < img_mip_count(64, 64); k++) {
        int lw, lh;
        mip_pyramid *lv = img_mip_level(pix, w, h, 3, k, &lw, &lh);
        EXPECT_EQ(lv[0], k);
        // The last pixel is checked as well as the first, which catches a level copied with the
        // wrong row length.
        EXPECT_EQ(lv[(lw * lh - 1) * 3], k);
    }
    free(pix);

    util_console_clear();
    // A width of 64 needs a height of 64 * 3 / 2 = 96. At 100 the option is not applied: the image
    // is read whole, with a warning.
    std::vector<uint8_t> bad(W * 100 * 3, 9);
    path = put_png("m.png", W, 100, 8, PNG_COLOR_TYPE_RGB, bad, "[mip_custom]");
    ASSERT_EQ(img_read_png(path.c_str(), &pix, &w, &h, &ch, nullptr), 1);
    EXPECT_EQ(h, 100);
    EXPECT_NE(strstr(util_console.lines[0], "Warning: Invalid height for custom MIP map in"),
              nullptr);
    free(pix);
}

TEST_F(ImageIo, LoadRgbaWidensPngOrReadsPredictive)
{
    std::string png = put_png("w.png", 2, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 5, 6, 7});
    std::string r6 = put("w.r6", encode_pred("R6", 2, 1, 3, {1, 2, 3, 5, 6, 7}));
    for (const std::string &path : {png, r6}) {
        mip_pyramid *pix = nullptr;
        int w, h;
        ASSERT_EQ(img_load_rgba(path.c_str(), &pix, &w, &h), 1) << path;
        // The last four bytes are level 1, the mean of both pixels: (1 + 5) / 2 = 3. Both formats
        // must give the same pyramid.
        const unsigned char want[] = {1, 2, 3, 255, 5, 6, 7, 255, 3, 4, 5, 255};
        EXPECT_EQ(0, memcmp(pix, want, sizeof want)) << path;
        free(pix);
    }
    mip_pyramid *pix = nullptr;
    int w, h;
    // A complete 1 x 1 PPM, which this loader still refuses: of the formats tried here it takes
    // PNG and predictive files.
    EXPECT_EQ(img_load_rgba(put("x.ppm", "P6 1 1 255 abc").c_str(), &pix, &w, &h), 0);
}

TEST_F(ImageIo, InterlacedPngReadsLikeOthers)
{
    std::string path = dir + "/i.png";
    FILE *f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // 9 is one more than Adam7's block of 8, so the passes also have to deal with blocks cut off
    // at the edge.
    png_set_IHDR(png, info, 9, 9, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<uint8_t> px(81);
    std::vector<png_bytep> rows(9);
    // The values run from 0 to 240 without a repeat, so a pixel put in the wrong place cannot go
    // unseen.
    for (int i = 0; i < 81; i++)
        px[i] = (uint8_t)(i * 3);
    for (int y = 0; y < 9; y++)
        rows[y] = px.data() + y * 9;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    uint16_t *g = nullptr;
    int w, h;
    ASSERT_EQ(img_read_png_grey16(path.c_str(), &g, &w, &h), 1);
    // Repeating a byte is multiplying by 257: 3 becomes 0x0303 = 771.
    for (int i = 0; i < 81; i++)
        ASSERT_EQ(g[i], px[i] * 257) << i;
    free(g);
}
