// The log file's choice, stamps and append form, and the option reader.
// Log and option state lives for the whole process, so every case runs in a
// child process of its own, starting from a reset log.
#include "platform/wenk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform_test_util.h"
#include "tests/support/ts_file.h"

namespace {

// Checks the log, the option reader, the message box and the clock through what they leave behind.
// A typical case makes a fresh folder, runs its body in a child that works there, and then reads
// the child's files and exit status in the parent. In the child the environment has to be set
// before the first log or option call, because that call settles the choice. Bodies that judge for
// themselves leave with their own status, and the others return and end with 0. The stamp format
// and the clock need no child and are called directly.
std::string read_file(const std::string &path) { return ts_read_file(path, "<missing>"); }

void write_file(const std::string &path, const char *text)
{
    // A fatal gtest assertion returns from the function it stands in, so the function must be
    // void. A failure here ends this helper but not the test that called it.
    ASSERT_TRUE(ts_write_file(path, text)) << path;
}

// Runs body in a child whose working folder is dir; returns its exit status.
int run_child(const std::string &dir, const std::function<void()> &body)
{
    pid_t pid = fork();
    if (pid == 0) {
        // 99 is not used by any body, so it points to a missing folder and not to a failed check.
        if (chdir(dir.c_str()) != 0)
            _exit(99);
        wenk_log_reset(); // the parent may have logged already
        body();
        exit(0); // runs the log's atexit close
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // A child that was killed by a signal gives -1 and can't be taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the line holding text starts with a "[h:mm:ss.hh] " stamp.
bool line_is_stamped(const std::string &log, const std::string &text)
{
    size_t at = log.find(text);
    if (at == std::string::npos)
        return false;
    size_t start = log.rfind('\n', at);
    // Without an earlier line break the text is on the first line, which starts at 0.
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = log.substr(start, at - start);
    int h, m, sec, hs, n = 0;
    // %n stores how many characters were read and does not count towards the 4. Comparing it with
    // the length makes sure that the stamp is everything in front of the text.
    return sscanf(line.c_str(), "[%d:%2d:%2d.%2d] %n", &h, &m, &sec, &hs, &n) == 4 &&
           (size_t)n == line.size();
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(WenkLog, StampFormat)
{
    // Hours do not wrap at 24, so 26 * 3600 seconds print as 26. Hundredths are cut, not rounded:
    // 999000 microseconds give 99, and 3661 seconds are 1:01:01.
    struct {
        int s, us;
        const char *want;
    } cases[] = {
        {0, 0, "[0:00:00.00] "},
        {26 * 3600, 0, "[26:00:00.00] "},
        {3661, 999000, "[1:01:01.99] "},
        {59, 10000, "[0:00:59.01] "},
    };
    for (auto &c : cases) {
        char buf[64];
        EXPECT_GT(wenk_log_format_stamp(buf, sizeof buf, c.s, c.us), 0);
        EXPECT_STREQ(buf, c.want);
    }
    // A stamp that does not fit reports 0 instead of a length; the shortest one here has 13
    // characters and the buffer has 4.
    char tiny[4];
    EXPECT_EQ(wenk_log_format_stamp(tiny, sizeof tiny, 0, 0), 0);
}

TEST(WenkLog, FileChoice)
{
    // ">>" appends, while ">" and a bare name start the file anew. Without the variable, a first
    // message of the form "WENK_LOGFILE=name" chooses the file, and any other first message means
    // no log at all.
    struct {
        const char *env;      // WENK_LOGFILE, or null
        const char *existing; // earlier content of run.log, or null
        const char *first;    // the first message
        const char *file;     // where the log should be, or null for none
        bool keeps_existing;
    } cases[] = {
        {">>run.log", "old line\n", "WENK_LOGFILE=lastlog.txt", "run.log", true},
        {">run.log", "old line\n", "WENK_LOGFILE=lastlog.txt", "run.log", false},
        {"run.log", "old line\n", "hello\n", "run.log", false},
        {nullptr, nullptr, "WENK_LOGFILE=lastlog.txt", "lastlog.txt", false},
        {nullptr, nullptr, "hello\n", nullptr, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        std::string dir = ts_temp_dir("platform");
        ASSERT_FALSE(dir.empty());
        if (c.existing)
            write_file(dir + "/run.log", c.existing);
        int rc = run_child(dir, [&] {
            if (c.env)
                setenv("WENK_LOGFILE", c.env, 1);
            else
                unsetenv("WENK_LOGFILE");
            // The first message decides about the file, so the second one shows that logging goes
            // on with that choice.
            wenk_log("%s", c.first);
            wenk_log("second %d\n", 2);
        });
        ASSERT_EQ(rc, 0);
        if (!c.file) {
            EXPECT_EQ(read_file(dir + "/lastlog.txt"), "<missing>");
            continue;
        }
        std::string log = read_file(dir + "/" + c.file);
        // rfind with position 0 can match at the very start only, so this asks whether the log
        // begins with the old line.
        EXPECT_EQ(log.rfind("old line\n", 0) == 0, c.keeps_existing);
        EXPECT_EQ(count_of(log, "WENK 0.31\n"), 1);
        EXPECT_NE(log.find(std::string("Logfile \"") + c.file + "\" opened\n"), std::string::npos);
        // A first message that names a file is used up by the choice and must not appear in the
        // log.
        EXPECT_EQ(log.find("WENK_LOGFILE="), std::string::npos);
        EXPECT_EQ(count_of(log, "hello\n"), std::string(c.first) == "hello\n" ? 1 : 0);
        EXPECT_EQ(count_of(log, "second 2\n"), 1);
        // The variable wins over the file named in the first message, so lastlog.txt must not
        // exist.
        if (c.env && std::string(c.first) != "hello\n") {
            EXPECT_EQ(read_file(dir + "/lastlog.txt"), "<missing>");
        }
        EXPECT_TRUE(line_is_stamped(log, "second 2\n"));
    }
}

// A FIFO, a link or a folder where the log goes: the run goes on at once
// without a log (a blocking open of the FIFO would wait for a reader
// forever), says why on standard error, and leaves what stands there, and
// what a link points at, as it was.
TEST(WenkLog, RefusesWhatIsNotARegularFile)
{
    std::string dir = ts_temp_dir("platform");
    ASSERT_FALSE(dir.empty());
    write_file(dir + "/target", "keep me\n");
    struct {
        const char *name;
        // The lambdas capture nothing, so they convert to plain function pointers. Each returns 0
        // on success like the system call inside it, which the assertion below relies on.
        int (*plant)(const std::string &path, const std::string &target);
        const char *why;
    } cases[] = {
        {"fifo.log",
         [](const std::string &p, const std::string &) { return mkfifo(p.c_str(), 0666); },
         "not a regular file"},
        {"link.log",
         [](const std::string &p, const std::string &t) { return symlink(t.c_str(), p.c_str()); },
         "symbolic link"},
        {"folder.log",
         [](const std::string &p, const std::string &) { return mkdir(p.c_str(), 0755); },
         "Is a directory"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        ASSERT_EQ(c.plant(path, dir + "/target"), 0);
        int rc = run_child(dir, [&] {
            // Opening for writing cuts the file to nothing, so each case sees its own messages
            // only. Status 3 means that this redirection failed.
            if (!freopen((dir + "/stderr").c_str(), "w", stderr))
                _exit(3);
            setenv("WENK_LOGFILE", path.c_str(), 1);
            // The log file is opened by this first message, so the reason for the failure can be
            // asked for only after it.
            wenk_log("hello\n");
            fflush(stderr);
            // The reason may be null when nothing failed, so it is tested before the search.
            // Status 2 means a missing or different reason.
            _exit(wenk_log_failure() && strstr(wenk_log_failure(), c.why) ? 0 : 2);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_NE(read_file(dir + "/stderr").find("Can't open the log file '" + path + "'"),
                  std::string::npos)
            << read_file(dir + "/stderr");
        // If the link had been followed, the target would have been emptied or written to.
        EXPECT_EQ(read_file(dir + "/target"), "keep me\n");
    }
    struct stat st;
    // lstat looks at the link itself, where stat would report the file it points at.
    ASSERT_EQ(lstat((dir + "/link.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(WenkLog, ErrorKeepsLastText)
{
    std::string dir = ts_temp_dir("platform");
    int rc = run_child(dir, [] {
        setenv("WENK_LOGFILE", "run.log", 1);
        // Before any error has been reported the last error reads "Unknown", not null or empty.
        if (strcmp(wenk_last_error(), "Unknown") != 0)
            _exit(1);
        wenk_error("Can't create window!\n");
        // _exit skips the log's closing, and the parent still finds the line in run.log, so the
        // text must be in the file by the time wenk_error returns. The stored text keeps its line
        // break but lacks the "Error: " that the log adds.
        _exit(strcmp(wenk_last_error(), "Can't create window!\n") == 0 ? 0 : 2);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(read_file(dir + "/run.log").find("] Error: Can't create window!\n"),
              std::string::npos);
}

TEST(WenkLog, Options)
{
    // A number is read up to the first other character, so "44100x" gives 44100, while "x" has no
    // digits and falls back to the default with a complaint. Yes and no words are case-sensitive,
    // so "No" is a complaint too. Of two settings with the same name the first counts, and "xdsnd"
    // must not be taken for "dsnd".
    struct {
        const char *text; // WENK_OPTIONS, or null
        const char *name;
        bool is_bool;
        int def, want;
        int complaints; // "unrecognized setting" lines expected
    } cases[] = {
        {"[sound-rate:44100x]", "sound-rate", false, 22050, 44100, 0},
        {"[sound-rate:x]", "sound-rate", false, 22050, 22050, 1},
        {"[sound-rate:-5]", "sound-rate", false, 22050, -5, 0},
        {"[dsnd:No]", "dsnd", true, 1, 1, 1},
        {"[dsnd:no][sound-rate:44100][threaded:yes]", "threaded", true, 0, 1, 0},
        {"[dsnd:no][sound-rate:44100][threaded:yes]", "dsnd", true, 1, 0, 0},
        {"[waveout:off]", "waveout", true, 1, 0, 0},
        {"[fullscreen:on]", "fullscreen", true, 0, 1, 0},
        {"[dsnd:on][dsnd:off]", "dsnd", true, 0, 1, 0},
        {"[xdsnd:off]", "dsnd", true, 1, 1, 0},
        {nullptr, "sound-channels", false, 16, 16, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(unset)") + " " + c.name);
        std::string dir = ts_temp_dir("platform");
        int rc = run_child(dir, [&] {
            // The complaints go to the log, so it needs a file before the option is read.
            setenv("WENK_LOGFILE", "run.log", 1);
            if (c.text)
                setenv("WENK_OPTIONS", c.text, 1);
            else
                unsetenv("WENK_OPTIONS");
            int v = c.is_bool ? wenk_option_bool(c.name, c.def) : wenk_option_int(c.name, c.def);
            // The value travels through the log because an exit status holds 8 bits and could not
            // carry 44100 or -5.
            wenk_log("result %d\n", v);
        });
        ASSERT_EQ(rc, 0);
        std::string log = read_file(dir + "/run.log");
        EXPECT_NE(log.find("result " + std::to_string(c.want) + "\n"), std::string::npos) << log;
        EXPECT_EQ(count_of(log, std::string("unrecognized setting for ") + c.name + "\n"),
                  c.complaints);
    }
}

TEST(WenkMessageBox, TextGoesToStandardErrorAndLogWithoutBlocking)
{
    // Two ways of having no window are tried: no display at all, and a display that is named while
    // the silencing variable is set.
    struct {
        const char *display; // DISPLAY, or null
        bool silenced;       // TRELVANE_NO_MESSAGE_BOX set
    } cases[] = {{nullptr, false}, {":31", true}};
    for (auto &c : cases) {
        std::string dir = ts_temp_dir("platform");
        int rc = run_child(dir, [&] {
            setenv("WENK_LOGFILE", "run.log", 1);
            // A Wayland session of the person running the tests would otherwise still offer a
            // display.
            unsetenv("WAYLAND_DISPLAY");
            if (c.display)
                setenv("DISPLAY", c.display, 1);
            else
                unsetenv("DISPLAY");
            if (c.silenced)
                setenv("TRELVANE_NO_MESSAGE_BOX", "1", 1);
            else
                unsetenv("TRELVANE_NO_MESSAGE_BOX");
            if (!freopen("err.txt", "w", stderr))
                _exit(1);
            wenk_message_box("Problem starting Trelvane", "Can't find %s\n", "game data");
        });
        ASSERT_EQ(rc, 0);
        // The whole file is compared, so nothing but the title, a colon and the formatted text may
        // reach standard error.
        EXPECT_EQ(read_file(dir + "/err.txt"), "Problem starting Trelvane: Can't find game data\n");
        EXPECT_NE(
            read_file(dir + "/run.log").find("Problem starting Trelvane: Can't find game data\n"),
            std::string::npos);
    }
}

TEST(WenkClock, TimeComparisonAndSleep)
{
    // Equal times count as no later. Seconds decide first, so 6 s is later than 5 s and 999000
    // microseconds.
    EXPECT_TRUE(wenk_time_no_later(5, 100, 5, 100));
    EXPECT_TRUE(wenk_time_no_later(4, 999000, 5, 0));
    EXPECT_FALSE(wenk_time_no_later(5, 101, 5, 100));
    EXPECT_FALSE(wenk_time_no_later(6, 0, 5, 999000));
    // The lateness starts at -1, so a sleep that left it unset would fail the checks below.
    int s0, us0, s1, us1, late_s = -1, late_us = -1;
    wenk_time(&s0, &us0);
    // The clock moves in whole milliseconds, so its microseconds are a multiple of 1000.
    EXPECT_EQ(us0 % 1000, 0);
    wenk_sleep(0, 2000, &late_s, &late_us);
    wenk_time(&s1, &us1);
    // Only ordering is checked: the sleep never returns before its deadline.
    EXPECT_GE((long long)(s1 - s0) * 1000000 + (us1 - us0), 2000);
    EXPECT_EQ(late_s, 0);
    // The reported lateness is at least 1 microsecond, so the sleep has to end past its deadline
    // and not exactly on it.
    EXPECT_GE(late_us, 1);
}

} // namespace
