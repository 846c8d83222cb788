// The formatted reader: return values, stored values and the byte left
// pushed back for the next read.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "base/scan.h"
#include "fs_fixture.h"
#include "tests/support/ts_temp.h"

// A stream over text, read from a file in a temporary folder.
struct text_stream {
    std::string path;
    // Opened by the constructor and closed by the destructor, so each test row ends with its
    // stream closed.
    stream *s = nullptr;

    explicit text_stream(const std::string &text)
    {
        path = ts_temp_dir("scan") + "/text";
        fsfix::write_file(path, text);
        s = fs_open(path.c_str(), "rb");
    }
    ~text_stream() { fs_close(s); }
};

TEST(Scan, Integers)
{
    // Both targets hold this value before the call. A row that expects it therefore checks that
    // the conversion stored nothing.
    const int none = 0x5eed;
    // The return value counts stored conversions, so "%*d" adds nothing. A literal that does not
    // match gives -1 even after a value was stored: "%d,%d" on "3;4" stores 3 and returns -1,
    // where the C library would return 1. A conversion that finds wrong text stops the call with
    // the count so far, and "%u" is refused the same way with its input left unread.
    struct {
        const char *format, *input;
        // The byte the next read returns, or -1 at the end. For "%i" on "09" the leading 0 selects
        // octal, 9 is no octal digit, so 0 is stored and '9' is next. On "0xg" the prefix is
        // already consumed when 'g' fails.
        int ret, a, b, next;
    } rows[] = {
        {"%d %d", "12 34", 2, 12, 34, -1},    {"%d %d", "12 word", 1, 12, none, 'w'},
        {"%d %d", "", -1, none, none, -1},    {"%d %d", "7 ", 1, 7, none, -1},
        {"%d", "-", 0, none, none, -1},       {"%d", "-x", 0, none, none, 'x'},
        {"%d", "  +7;", 1, 7, none, ';'},     {"%3d", "12345", 1, 123, none, '4'},
        {"%d", "4294967297", 1, 1, none, -1}, {"%d", "-2147483648", 1, INT_MIN, none, -1},
        {"%i", "0x1F", 1, 31, none, -1},      {"%i", "017", 1, 15, none, -1},
        {"%i", "0", 1, 0, none, -1},          {"%i", "09", 1, 0, none, '9'},
        {"%i", "0xg", 0, none, none, 'g'},    {"%i", "-12", 1, -12, none, -1},
        {"%x", "ff", 1, 255, none, -1},       {"%X", "7Fz", 1, 127, none, 'z'},
        {"%o", "778", 1, 63, none, '8'},      {"%d,%d", "3,4", 2, 3, 4, -1},
        {"%d,%d", "3;4", -1, 3, none, ';'},   {"%d%%", "5%", 1, 5, none, -1},
        {"%d%%", "5x", -1, 5, none, 'x'},     {"%*d %d", "1 2", 1, 2, none, -1},
        {"%u", "5", 0, none, none, '5'},      {"%d %u", "1 2", 1, 1, none, '2'},
        {"x%d", "y1", -1, none, none, 'y'},
    };
    for (auto &r : rows) {
        text_stream t(r.input);
        int a = none, b = none;
        // Both pointers are passed for every format; one with a single conversion leaves b alone.
        EXPECT_EQ(fs_scanf(t.s, r.format, &a, &b), r.ret) << r.format << " on " << r.input;
        EXPECT_EQ(a, r.a) << r.format << " on " << r.input;
        EXPECT_EQ(b, r.b) << r.format << " on " << r.input;
        EXPECT_EQ(fs_getc(t.s), r.next) << r.format << " on " << r.input;
    }
}

TEST(Scan, Floats)
{
    // An exponent letter without digits is consumed and ignored: "2ex" gives 2 and leaves 'x'. A
    // lone point counts as zero. "0e99999" must stay 0, though scaling zero by an infinite power
    // would give NaN.
    struct {
        const char *input;
        int ret;
        float value;
        int next;
    } rows[] = {
        {"1.5e-3", 1, 0.0015f, -1},
        {".25", 1, 0.25f, -1},
        {"3.", 1, 3.0f, -1},
        {".", 1, 0.0f, -1},
        {"2e", 1, 2.0f, -1},
        {"2ex", 1, 2.0f, 'x'},
        {"  -12.5E+2,", 1, -1250.0f, ','},
        {"1.2.3", 1, 1.2f, '.'},
        {"+0.000001", 1, 1e-6f, -1},
        {"123456789012", 1, 123456789012.0f, -1},
        {"-x", 0, 99.0f, 'x'},
        {"", -1, 99.0f, -1},
        {"0e99999", 1, 0.0f, -1},
    };
    for (auto &r : rows) {
        text_stream t(r.input);
        float v = 99.0f;
        EXPECT_EQ(fs_scanf(t.s, "%f", &v), r.ret) << r.input;
        EXPECT_FLOAT_EQ(v, r.value) << r.input;
        EXPECT_EQ(fs_getc(t.s), r.next) << r.input;
    }
}

TEST(Scan, FloatSizes)
{
    text_stream t("0.1 0.1 0.1 0.1 7");
    float f;
    double d;
    long double l, q;
    short h;
    // The length modifier decides how many bytes are written through the pointer, so each must
    // match its variable. %Lf and %llf both store a long double.
    ASSERT_EQ(fs_scanf(t.s, "%f %lf %Lf %llf %hd", &f, &d, &l, &q, &h), 5);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(d, 0.1);
    // The double nearest to 0.1 is off by about 5.6e-18, so where long double is wider, a value
    // that passed through a double would miss this tolerance.
    EXPECT_NEAR((double)(l - 0.1L), 0.0, 1e-18);
    EXPECT_EQ(l, q);
    EXPECT_EQ(h, 7);
}

TEST(Scan, BracketedTriple)
{
    // A space in the format matches any run of white space, even none, so "[1" is accepted. The
    // last space also takes the newline, which leaves the first row at the end of the stream.
    const char *format = " [ %f %f %f ] %f %f ";
    struct {
        const char *input;
        int ret, next;
    } rows[] = {
        {"[ 1 2 3 ] 4 5\n", 5, -1},
        {" [1 2 x ] 4 5", 2, 'x'},
        {"7 [ 1 2 3 ] 4 5", -1, '7'},
    };
    for (auto &r : rows) {
        text_stream t(r.input);
        float v[5] = {};
        EXPECT_EQ(fs_scanf(t.s, format, &v[0], &v[1], &v[2], &v[3], &v[4]), r.ret) << r.input;
        EXPECT_EQ(fs_getc(t.s), r.next) << r.input;
        if (r.ret == 5) {
            EXPECT_EQ(v[4], 5.0f);
        }
    }
}

TEST(Scan, TextAndSets)
{
    // The first two rows show a way to skip comment lines: one '#' is stored, then the rest up to
    // the newline is dropped uncounted. Without '#' the call returns 0 and the data stays
    // readable. A stored string or set needs a width: "%s" and "%[a]" return 0 and read nothing,
    // while the suppressed "%*s" works without one. A ']' placed first and a '-' placed last
    // belong to the set.
    struct {
        const char *format, *input;
        int ret;
        const char *text;
        int next;
    } rows[] = {
        {" %1[#]%*[^\n]", "# comment text\nnext", 1, "#", '\n'},
        {" %1[#]%*[^\n]", "  5 rest", 0, "", '5'},
        {"%15s", "abcdefghijklmnopqrst", 1, "abcdefghijklmno", 'p'},
        {"%15s", "  word next", 1, "word", ' '},
        {"%15s", "   ", -1, "", -1},
        {"%9[^,]", "abc,d", 1, "abc", ','},
        {"%9[]a]", "]a]b", 1, "]a]", 'b'},
        {"%9[a-c]", "abcd", 1, "abc", 'd'},
        {"%9[a-]", "a-b", 1, "a-", 'b'},
        {"%9[a]", "b", 0, "", 'b'},
        {"%9[a]", "", -1, "", -1},
        {"%9[abc", "abc", 0, "", 'a'},
        {"%s", "word", 0, "", 'w'},
        {"%[a]", "a", 0, "", 'a'},
        {"%*s%9s", "skip keep", 1, "keep", -1},
    };
    for (auto &r : rows) {
        text_stream t(r.input);
        char text[32] = "";
        EXPECT_EQ(fs_scanf(t.s, r.format, text), r.ret) << r.format << " on " << r.input;
        EXPECT_STREQ(text, r.text) << r.format << " on " << r.input;
        EXPECT_EQ(fs_getc(t.s), r.next) << r.format << " on " << r.input;
    }
}

TEST(Scan, CharsAndCounts)
{
    {
        text_stream t("abcd");
        char c[4] = {'.', '.', '.', '.'};
        EXPECT_EQ(fs_scanf(t.s, "%3c", c), 1);
        // %3c stores exactly three bytes and no terminator, so the fourth keeps its dot.
        EXPECT_EQ(std::string(c, 4), "abc.");
    }
    {
        text_stream t("ab");
        char c[4];
        // Two bytes cannot fill a width of three, and the short read gives -1 instead of a partial
        // success.
        EXPECT_EQ(fs_scanf(t.s, "%3c", c), -1);
    }
    {
        text_stream t("  12x");
        int v = 0, n = 0;
        short hn = 0;
        // %n counts the bytes consumed, two spaces and two digits, without the pushed back 'x'. It
        // does not add to the return value.
        EXPECT_EQ(fs_scanf(t.s, "%d%n%hn", &v, &n, &hn), 1);
        EXPECT_EQ(v, 12);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(hn, 4);
    }
    {
        // Counts start at the call, not at the start of the stream.
        text_stream t("1 22 333");
        int a, n = 0;
        fs_scanf(t.s, "%d", &a);
        EXPECT_EQ(fs_scanf(t.s, "%d%n", &a, &n), 1);
        // The space and "22" make 3; counted from the start of the stream it would be 4.
        EXPECT_EQ(n, 3);
    }
}

TEST(Scan, PushedBackByteReachesEveryReader)
{
    text_stream t("12xyz\nrest");
    int v;
    ASSERT_EQ(fs_scanf(t.s, "%d", &v), 1);
    char line[16];
    ASSERT_NE(fs_gets(t.s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "xyz\n");
    ASSERT_EQ(fs_scanf(t.s, "%d", &v), 0); // 'r' stays pushed back
    char buf[8] = {};
    EXPECT_EQ(fs_read(t.s, buf, 4), 4);
    EXPECT_STREQ(buf, "rest");
    ASSERT_EQ(fs_seek(t.s, 0), 1);
    ASSERT_EQ(fs_scanf(t.s, "%d", &v), 1); // 'x' pushed back ...
    ASSERT_EQ(fs_seek(t.s, 1), 1);         // ... and dropped by the seek
    // Offset 1 holds '2'. Had the pushed back byte survived the seek, 'x' would come first.
    EXPECT_EQ(fs_getc(t.s), '2');
}
