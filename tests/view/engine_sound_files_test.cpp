// Engine profiles and their files: class choice, the pipe table, ".braap"
// lines, the name fallback and malformed "SOUNDTABLE" files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/fs.h"
#include "base/util_console.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"
#include "view/engine_sound.h"

namespace {

// Sound files name their samples and tables as data names, so the tests'
// files live in a data folder of their own: a fresh subfolder per call,
// known by its real path and its "@" name.
struct data_dir {
    // Tests write files through real and hand name to the code under test.
    std::string real, name;
};

data_dir temp_dir()
{
    // The root is made once per process and shared by all calls; the growing count gives each call
    // its own subfolder, d1, d2 and so on, so no test finds another's files.
    static std::string root;
    static int count;
    if (root.empty())
        root = ts_temp_dir_kept("enginesnd");
    // Another test may have pointed the file layer elsewhere since the last call.
    const char *home = getenv("QZ_HOME");
    // Both variables are set before the shutdown, so that the file layer starts again with the new
    // folders. When the root is already in force nothing is reset.
    if (!home || root != home) {
        setenv("QZ_HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/user").c_str(), 1);
        fs_shutdown();
    }
    std::string sub = "d" + std::to_string(++count);
    mkdir((root + "/" + sub).c_str(), 0755);
    return {root + "/" + sub, "@" + sub};
}

void put(const std::string &path, const std::string &text)
{
    EXPECT_TRUE(ts_write_file(path, text)) << path;
}

// A profile read from the text of a ".braap" file.
engine_profile read_braap(const std::string &text)
{
    // The profile starts as a copy of the four-stroke built-in, so the shared one stays untouched
    // and settings the text leaves out, such as the sound table, keep that engine's values. The
    // pipe is the exception: without a pipe line the reader silences it.
    std::string dir = temp_dir().real;
    put(dir + "/t.braap", text);
    engine_profile p = *enginesnd_builtin(ENGINE_FOUR_STROKE);
    stream *s = fs_open((dir + "/t.braap").c_str(), "rb");
    EXPECT_TRUE(s);
    if (s) {
        enginesnd_read_braap(&p, s);
        fs_close(s);
    }
    return p;
}

// Samples a sound needs for the pipe's length there and back, truncated: length 3 gives 6 /
// 1140.63 * 44100 = 231.98, so 231. The tables hold 32768 less this delay, which in a ring of
// 32768 is the place that many samples back.
int delay_of(float length) { return (int)(2 * length / 1140.63f * 44100); }

TEST(EngineProfile, ClassChoosesBuiltIn)
{
    // The class name has to match as a whole: "50" has a profile of its own, while "50cc" gets the
    // ordinary two-stroke one. No class at all means four-stroke.
    struct {
        const char *cls;
        int profile;
    } rows[] = {
        {"50", ENGINE_50CC},          {"50cc", ENGINE_TWO_STROKE},  {"125", ENGINE_TWO_STROKE},
        {"250f", ENGINE_FOUR_STROKE}, {"450f", ENGINE_FOUR_STROKE}, {nullptr, ENGINE_FOUR_STROKE},
    };
    // Compares addresses: the class lookup must hand out the built-in itself, not a copy.
    for (auto &r : rows)
        EXPECT_EQ(enginesnd_class_profile(r.cls), enginesnd_builtin(r.profile))
            << (r.cls ? r.cls : "none");
    EXPECT_EQ(enginesnd_default_braap_name("50cc"), nullptr);
    EXPECT_STREQ(enginesnd_default_braap_name("250f"), "@default250f.braap");
    EXPECT_FLOAT_EQ(enginesnd_builtin(ENGINE_50CC)->high_torque, 1.5f);
}

TEST(EngineProfile, FourStrokePipeTable)
{
    const engine_profile *p = enginesnd_builtin(ENGINE_FOUR_STROKE);
    EXPECT_EQ(p->pipe_delays[0], 32382);
    // The first entry has the full length 5, a delay of 386 and so 32382; the last is shorter by
    // the whole 0.918207, a delay of 315 and so 32453.
    EXPECT_EQ(p->pipe_delays[15], 32768 - delay_of(5 - 0.918207f * 16 / 16));
    for (int b = 0; b < 16; b++)
        EXPECT_FLOAT_EQ(p->pipe_gains[b], -0.85f / 16);
    // Works on a copy, because the built-in profile is shared with the other tests.
    engine_profile q = *p;
    // With first and last both at 15 a single entry is written: it gets the undivided gain 0.5 and
    // the full length 2, a delay of 154, and entry 14 stays as it was.
    enginesnd_pipe_table(&q, 2, 1, 0.5f, 20, 3); // first clamps to 15, last to first
    EXPECT_EQ(q.pipe_delays[15], 32768 - delay_of(2));
    EXPECT_FLOAT_EQ(q.pipe_gains[15], 0.5f);
    EXPECT_FLOAT_EQ(q.pipe_gains[14], p->pipe_gains[14]);
}

TEST(EngineProfile, BraapLines)
{
    // 150 numbers, more than a profile takes: the last row expects the count to stop at 100.
    std::string many = "bias";
    for (int i = 0; i < 150; i++)
        many += " " + std::to_string(i);
    // Each row gives a file's text and what the profile holds afterwards. A bias count of 1 is
    // also what a file without a bias line leaves. Leading blanks are accepted before bias but not
    // before minrpm.
    struct {
        std::string text;
        float min_rpm;
        int bias_count;
        float gain0;
        int delay0;
    } rows[] = {
        {"", 1000, 1, 0, 32768 - delay_of(1)},                   // no pipe line: silent pipe
        {"pipe 3\n", 1000, 1, -0.85f / 16, 32768 - delay_of(3)}, // missing fields keep defaults
        {"# pipe 3\nminrpm 1500 # idle\n", 1500, 1, 0, 32768 - delay_of(1)},
        {" minrpm 1500\n", 1000, 1, 0, 32768 - delay_of(1)}, // not at the line start
        {"  bias 5 -5 2\n", 1000, 3, 0, 32768 - delay_of(1)},
        {"biased 5\n", 1000, 1, 0, 32768 - delay_of(1)},
        {"bias 1 x 3\n", 1000, 1, 0, 32768 - delay_of(1)},
        {many + "\n", 1000, 100, 0, 32768 - delay_of(1)},
    };
    for (auto &r : rows) {
        engine_profile p = read_braap(r.text);
        EXPECT_FLOAT_EQ(p.min_rpm, r.min_rpm) << r.text;
        EXPECT_EQ(p.bias_count, r.bias_count) << r.text;
        EXPECT_FLOAT_EQ(p.pipe_gains[0], r.gain0) << r.text;
        EXPECT_EQ(p.pipe_delays[0], r.delay0) << r.text;
    }
}

TEST(EngineProfile, NameFallsBackByDashes)
{
    // files is the stem of the one ".braap" file present (empty for none), name is what is asked
    // for, and opened is the stem expected to answer. Dashed parts are dropped from the end until
    // a file fits; a name without an extension, or one with "..", opens nothing.
    struct {
        const char *files, *name, *opened;
    } rows[] = {
        {"a-b-c", "a-b-c.png", "a-b-c"},
        {"a-b", "a-b-c.png", "a-b"},
        {"a", "a-b-c.png", "a"},
        {"", "a-b-c.png", nullptr},
        {"a", "a", nullptr},
        {"a-b", "../a-b.png", nullptr},
    };
    for (auto &r : rows) {
        data_dir dir = temp_dir();
        // The file's only line carries its own stem, so the line read back tells which file was
        // opened.
        if (*r.files)
            put(dir.real + "/" + r.files + ".braap", std::string("# ") + r.files + "\n");
        // The ".." row becomes "@d6/x/../a-b.png" in the sixth folder, for example, a name that
        // would resolve to the folder holding a-b.braap.
        std::string name =
            (strncmp(r.name, "..", 2) == 0 ? dir.name + "/x/" : dir.name + "/") + r.name;
        // The made-up class has no default file, so a stream can come only from the name.
        stream *s = enginesnd_open_braap(name.c_str(), "no-such-class");
        char line[64] = "";
        if (s) {
            fs_gets(s, line, sizeof line);
            fs_close(s);
        }
        if (r.opened)
            EXPECT_EQ(std::string(line), std::string("# ") + r.opened + "\n") << r.name;
        else
            EXPECT_EQ(s, nullptr) << r.name;
    }
}

TEST(SoundTable, ReadsCellsAndRefusesMalformedFiles)
{
    data_dir d = temp_dir();
    std::string dir = d.name;
    // The length 8 is explicit because the data holds zero bytes; at two bytes a sample it makes
    // the four samples expected below.
    put(d.real + "/a.raw", std::string("\x00\x40\x00\xc0\x00\x00\xff\x7f", 8));
    put(d.real + "/empty.raw", "");
    std::string a = dir + "/a.raw";
    // After the header with rows and columns come one rpm per row, one load per column, then the
    // cells. A cell's remap list ends at -1, so the first cell's is empty and the second's is 5,
    // -3; a number and the sample file follow.
    std::string good = "SOUNDTABLE 1 2\n1000\n0 1\n-1 1 " + a + "\n5 -3 -1 2 " + a + "\n";
    // The comma operator writes the file before the table is asked for.
    sound_table *t = sound_table_get((put(d.real + "/good", good), dir + "/good").c_str());
    // Written now but not loaded, so that the real-path check at the end meets a table that has
    // not been read before.
    put(d.real + "/good2", good);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, 1);
    EXPECT_EQ(t->columns, 2);
    EXPECT_FLOAT_EQ(t->cells[0].samples[0], 0.5f);
    EXPECT_FLOAT_EQ(t->cells[0].samples[1], -0.5f);
    EXPECT_EQ(t->cells[0].sample_count, 4);
    EXPECT_EQ(t->cells[0].samples, t->cells[1].samples); // one read of the sample file
    ASSERT_EQ(t->cells[1].remap_count, 2);
    EXPECT_EQ(t->cells[1].remap[0], 1); // 5 mod 2
    EXPECT_EQ(t->cells[1].remap[1], 1); // -3 mod 2, kept in range
    EXPECT_FLOAT_EQ(t->cells[1].load, 1);
    // Asking again by the same name returns the same table, not a second copy.
    EXPECT_EQ(sound_table_get((dir + "/good").c_str()), t);

    // Texts that must be refused, with part of the message expected. Trouble in the header, rpms
    // or loads is reported for the table alone; trouble in a cell comes with its row and column,
    // counted from 0. The 100000 by 100000 table has 10,000,000,000 cells, more than a 32-bit
    // count can hold.
    struct {
        const char *text;
        const char *message;
    } bad[] = {
        {"SOUNDTABL 1 1\n1000\n0\n-1 1 $A\n", "Error reading"},
        {"SOUNDTABLE 0 1\n0\n-1 1 $A\n", "Error reading"},
        {"SOUNDTABLE 1 -2\n1000\n", "Error reading"},
        {"SOUNDTABLE 100000 100000\n", "Error reading"},
        {"SOUNDTABLE 2 1\n1000\n", "Error reading"},
        {"SOUNDTABLE 1 1\n1000\n0\n3 x -1 1 $A\n", "(0, 0) Bad remap entry"},
        {"SOUNDTABLE 1 1\n1000\n0\n-1 1 $NOFILE\n", "(0, 0) Error reading"},
        {"SOUNDTABLE 1 1\n1000\n0\n-1 1 $EMPTY\n", "(0, 0) Error reading"},
        {"SOUNDTABLE 1 2\n1000\n0 1\n-1 1 $A\n-1 0 $A\n", "(0, 1) Error reading"},
        {"SOUNDTABLE 1 1\n1000\n0\n-1\n", "(0, 0) Error reading"},
        {"SOUNDTABLE 1 1\n1000\n0\n-1 1 $OUTSIDE\n", "(0, 0) Error reading"}, // a real path
        {"SOUNDTABLE 1 1\n1000\n0\n-1 1 @../a.raw\n", "(0, 0) Error reading"},
    };
    int i = 0;
    for (auto &b : bad) {
        std::string text = b.text;
        // The folder is known only at run time, so the constant texts carry $ keys that are
        // swapped for paths here.
        for (auto [key, path] : {std::pair{"$NOFILE", dir + "/none.raw"},
                                 {"$EMPTY", dir + "/empty.raw"},
                                 {"$A", a},
                                 {"$OUTSIDE", d.real + "/a.raw"}}) {
            size_t at = text.find(key);
            if (at != std::string::npos)
                text.replace(at, strlen(key), path);
        }
        // Each text gets a name of its own, since tables are remembered by name. bad0, the
        // misspelt header, is used again below.
        std::string name = dir + "/bad" + std::to_string(i);
        put(d.real + "/bad" + std::to_string(i++), text);
        EXPECT_EQ(sound_table_get(name.c_str()), nullptr) << b.text;
        bool seen = false; // the cell's message, then the table's
        // next is the slot the console fills next, so next - 1 is the newest line. Adding
        // CONSOLE_LINES first keeps the index from going negative when next is 0 or 1.
        for (int k = 1; k <= 2; k++)
            seen |=
                strstr(util_console.lines[(util_console.next - k + CONSOLE_LINES) % CONSOLE_LINES],
                       b.message) != nullptr;
        EXPECT_TRUE(seen) << b.text;
    }
    // A ".braap" naming a bad table keeps the profile's table.
    engine_profile p = read_braap("soundtable " + dir + "/bad0\n");
    // This is the table read_braap's starting profile came with, so the failed line changed
    // nothing.
    EXPECT_EQ(p.table, sound_table_builtin("default_four_stroke"));
    p = read_braap("soundtable   " + dir + "/good  \n");
    // Blanks before and after the table's name are not part of it: the table loaded earlier is
    // found again.
    EXPECT_EQ(p.table, t);
    // A table named by a real path is never opened, even when it exists.
    p = read_braap("soundtable " + d.real + "/good2\n");
    EXPECT_EQ(p.table, sound_table_builtin("default_four_stroke"));
}

} // namespace
