// Streams: archive member bounds, gzip members, line reads and write
// failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "base/stream.h"
#include "fs_fixture.h"

using fsfix::gzip;
using fsfix::noise;

// Gives each test its own folders, created before it and removed after it. The tests write plain,
// gzip or archive files there and read them back through the stream functions. A name starting
// with '@' opens an archive member, with no mention of the archive. data() appends the name
// without a separator, so dirs.data has to end with one.
class Stream : public testing::Test {
protected:
    fsfix::folders dirs;
    void SetUp() override { dirs.create(); }
    void TearDown() override { dirs.destroy(); }
    std::string data(const char *name) { return dirs.data + name; }
};

TEST_F(Stream, MemberReadStopsAtItsSize)
{
    fsfix::write_file(data("a.vok"), fsfix::vok({{"four", "1234"}, {"next", "56789"}}));
    stream *s = fs_open("@four", "rb");
    ASSERT_NE(s, nullptr);
    char buf[10];
    // Ten bytes are asked for, but the read ends with the member and must not run on into "56789".
    EXPECT_EQ(fs_read(s, buf, 10), 4);
    EXPECT_EQ(std::string(buf, 4), "1234");
    EXPECT_EQ(fs_getc(s), -1);
    // An offset equal to the size is refused; going back to 0 works even after the end was
    // reached.
    EXPECT_EQ(fs_seek(s, 4), 0);
    ASSERT_EQ(fs_seek(s, 0), 1);
    EXPECT_EQ(fsfix::read_stream(s), "1234");
    fs_close(s);
}

TEST_F(Stream, GetsSplitsLongLines)
{
    fsfix::write_file(data("lines"), "abcdefghij\nk");
    stream *s = fs_open(data("lines").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    char buf[8];
    // A size of 8 leaves room for seven characters and the terminator. The rest of the line comes
    // with the next call, newline included.
    EXPECT_STREQ(fs_gets(s, buf, 8), "abcdefg");
    EXPECT_STREQ(fs_gets(s, buf, 8), "hij\n");
    // With room for the terminator only, nothing is consumed: "k" is still there for the next
    // call.
    EXPECT_STREQ(fs_gets(s, buf, 1), "");
    EXPECT_STREQ(fs_gets(s, buf, 8), "k");
    EXPECT_EQ(fs_gets(s, buf, 8), nullptr);
    fs_close(s);
}

// gzip data opened through the ".gz" retry of a real path.
TEST_F(Stream, GzipHeaders)
{
    const std::string text = "gzip member text\n";
    // The second argument of gzip sets header flags. Optional fields must be skipped, while
    // reserved flags, a method other than 8 and headers cut short are refused. Only the first of
    // two joined members is delivered. The explicit lengths keep the zero bytes in the string and
    // end it inside the unfinished field.
    struct {
        std::string file;
        const char *expect;
    } rows[] = {
        {gzip(text), "gzip member text\n"},
        {gzip(text, 0x08 | 0x10), "gzip member text\n"},
        {gzip(text, 0x04 | 0x02), "gzip member text\n"},
        {gzip(text) + gzip("second member"), "gzip member text\n"},
        {gzip(text, 0x20), "<null>"},
        {gzip(text, 0x80), "<null>"},
        {"\x1f\x8b\x07\x00" + gzip(text).substr(4), "<null>"},
        {std::string("\x1f\x8b\x08\x08\0\0\0\0\0\3unterminated", 22), "<null>"},
        {std::string("\x1f\x8b\x08\x04\0\0\0\0\0\3\xff", 11), "<null>"},
        {"\x1f\x8b", "<null>"},
        {"", "<null>"},
    };
    int i = 0;
    for (auto &r : rows) {
        // The path is opened without ".gz", so each row goes through the retry.
        std::string path = data("g") + std::to_string(i++);
        fsfix::write_file(path + ".gz", r.file);
        EXPECT_EQ(fsfix::slurp(path.c_str()), r.expect) << "row " << i - 1;
    }
}

TEST_F(Stream, GzipReadsAcrossWindowRefills)
{
    std::string text = noise(70000);
    fsfix::write_file(data("big.gz"), gzip(text));
    stream *s = fs_open(data("big").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    std::string got(3000, 0);
    EXPECT_EQ(fs_read(s, &got[0], 3000), 3000);
    EXPECT_EQ(got, text.substr(0, 3000));
    // fs_getc returns 0 to 255 or -1 at the end, so the expected char must be made unsigned.
    EXPECT_EQ(fs_getc(s), (unsigned char)text[3000]);
    // A gzip stream refuses the seek and keeps its position: 3000 bytes and one more were read, so
    // the rest starts at 3001.
    EXPECT_EQ(fs_seek(s, 0), 0);
    EXPECT_EQ(fsfix::read_stream(s), text.substr(3001));
    fs_close(s);
}

// A damaged file ends the stream with what could be delivered; nothing waits.
TEST_F(Stream, DamagedGzipEndsTheStream)
{
    std::string text = noise(50000, 3);
    std::string whole = gzip(text);
    std::string corrupt = whole;
    // A gzip header without optional fields is 10 bytes long, so index 10 is the first compressed
    // byte.
    corrupt[10] = (char)0xff; // first deflate block: reserved block type
    fsfix::write_file(data("cut.gz"), whole.substr(0, whole.size() / 2));
    fsfix::write_file(data("bad.gz"), corrupt);
    std::string cut = fsfix::slurp(data("cut").c_str());
    std::string bad = fsfix::slurp(data("bad").c_str());
    EXPECT_LT(cut.size(), text.size());
    EXPECT_EQ(cut, text.substr(0, cut.size()));
    EXPECT_EQ(bad, "");
}

TEST_F(Stream, GzipMemberOfArchive)
{
    std::string text = noise(20000, 5);
    // The plain member behind the compressed one shows that each is read from its own place.
    fsfix::write_file(data("a.vok"), fsfix::vok({{"first.gz", gzip(text)}, {"after", "AFTER"}}));
    EXPECT_EQ(fsfix::slurp("@first"), text);
    EXPECT_EQ(fsfix::slurp("@after"), "AFTER");
}

TEST_F(Stream, CloseReportsWriteFailures)
{
    stream *good = fs_open(data("out.txt").c_str(), "wb");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(fs_printf(good, "%d laps\n", 3), 1);
    EXPECT_EQ(fs_putc(good, 'x'), 1);
    // The writers return 1 for success, not the number of bytes.
    EXPECT_EQ(fs_write(good, "yz", 2), 1);
    EXPECT_EQ(fs_puts(good, "!\n"), 1);
    EXPECT_EQ(fs_flush(good), 1);
    EXPECT_EQ(fs_close(good), 1);
    EXPECT_EQ(fsfix::read_file(data("out.txt")), "3 laps\nxyz!\n");

    // A file that may not grow past 2 bytes: the flush at the close fails.
    struct rlimit was;
    getrlimit(RLIMIT_FSIZE, &was);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error instead.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. With the hard limit kept, the old value can be set again
    // without privileges.
    struct rlimit small = {2, was.rlim_max};
    stream *full = fs_open(data("full.txt").c_str(), "wb");
    ASSERT_NE(full, nullptr);
    setrlimit(RLIMIT_FSIZE, &small);
    fs_write(full, "lost", 4);
    // The results are kept and checked after the limit is lifted, because it applies to every file
    // the process writes, test output included.
    int flushed = fs_flush(full);
    int closed = fs_close(full);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(closed, 0);
}
