// Lines files: reading with their bounds, statistics kept in range, writing
// whole and reading back the same.
#include <stdio.h>
#include <sys/stat.h>

#include "base/fs.h"
#include "tests/autopilot/ap_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

// Allocates a library of 4 segments, the total that the "ct03 4" header in the hand-written texts
// has to match. Each test gets its own temporary directory, and ASSERT in SetUp keeps a test from
// running without one.
struct LinesFile : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = ts_temp_dir("ap");
        ASSERT_FALSE(dir.empty());
        ap_gates(2, 2);
        ASSERT_EQ(line_library_alloc(4), 1);
    }
    void TearDown() override { ap_no_gates(); }
    // Every call writes to the same path, so a row of a table replaces the text of the row before
    // it.
    std::string write(const std::string &text)
    {
        std::string p = dir + "/lines";
        EXPECT_TRUE(ts_write_file(p, text));
        return p;
    }
    // A slot counts as used when it holds at least one sample, so a slot the reader gave up on and
    // left at count 0 is not counted.
    static int used(int m)
    {
        int n = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            n += line_segment_slots(m)[j].count > 0;
        return n;
    }
};

// Builds one slot as the reader expects it: the sample count and eight statistics on one line,
// then a row per sample. In the statistics the third number is tests, the seventh sum_after and
// the eighth crashes, as the range test below shows.
std::string slot_text(int count, const char *stats = "640 1280 0 1000000 1000000 0 0 0")
{
    std::string s = std::to_string(count) + " " + stats + "\n";
    for (int i = 0; i < count; i++)
        s += "[" + std::to_string(i) + " 0 " + std::to_string(-i) + "] 30 0.1\n";
    return s;
}

} // namespace

TEST_F(LinesFile, WrittenAndReadBackGivesTheSameSlotsWithNewIds)
{
    line_slot *a = ap_put(0, 0, ap_line(5, 1, 2, 0.5f, -3, 31.25f), 700, 1300);
    a->tests = 7, a->sum_next = 4900, a->sum_after = 9100, a->crashes = 2, a->best_next = 650;
    ap_put(3, 4, ap_line(3, -4, 8, 1, 1, -12.5f));
    line_slot before[4 * LINE_SLOTS];
    memcpy(before, line_library.slots, sizeof before);
    // The samples are copied out before the library is emptied, as the comparison after loading
    // needs the values that were written.
    std::vector<line_sample> s0(a->samples, a->samples + a->count);
    std::string p = dir + "/lines_novice";
    ASSERT_EQ(lines_write_file(p.c_str()), 1);
    struct stat st;
    // stat has to fail here: a finished write leaves no .tmp file beside the real one.
    EXPECT_NE(stat((p + ".tmp").c_str(), &st), 0);
    line_library_empty();
    ASSERT_EQ(lines_load_file(p.c_str()), 1);
    // Used slots are stored in slot order: segment 3's slot comes back first.
    line_slot *b = &line_segment_slots(0)[0], *c = &line_segment_slots(3)[0];
    EXPECT_EQ(b->count, 5);
    EXPECT_EQ(b->tests, 7);
    EXPECT_EQ(b->sum_next, 4900);
    EXPECT_EQ(b->crashes, 2);
    EXPECT_EQ(b->best_next, 650);
    EXPECT_EQ(b->ticks_after, 1300);
    EXPECT_GT(b->id, before[0].id);
    EXPECT_EQ(c->count, 3);
    EXPECT_FLOAT_EQ(c->samples[2].speed, -12.5f);
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(b->samples[i].x, s0[i].x);
        EXPECT_FLOAT_EQ(b->samples[i].z, s0[i].z);
    }
    // Saving again gives the same bytes.
    std::string q = dir + "/again";
    // The second file is written from the loaded library, where segment 3's slot has moved from 4
    // to 0 and the ids are new. Equal bytes therefore mean that neither slot positions nor ids
    // reach the file.
    ASSERT_EQ(lines_write_file(q.c_str()), 1);
    EXPECT_EQ(system(("cmp -s '" + p + "' '" + q + "'").c_str()), 0);
}

TEST_F(LinesFile, ReadingBoundsAndRanges)
{
    struct row {
        const char *what;
        std::string text;
        int used0, used1;
    } rows[] = {
        {"wrong total", "ct03 5\n1\n" + slot_text(2) + "0\n0\n0\n0\n", 0, 0},
        {"47 listed: 45 read, the rest skipped",
         [] {
             // The two surplus slots must still be read past. If they were not, segment 1's count
             // would be taken from the wrong place and its single slot would not turn up.
             std::string s = "ct03 4\n47\n";
             for (int i = 0; i < 47; i++)
                 s += slot_text(2);
             return s + "1\n" + slot_text(3) + "0\n0\n";
         }(),
         45, 1},
        {"impossible sample count stops reading",
         "ct03 4\n1\n-3 1 2 0 0 0 0 0 0\n1\n" + slot_text(2), 0, 0},
        {"huge sample count stops reading", "ct03 4\n1\n999999999 1 2 0 0 0 0 0 0\n" + slot_text(2),
         0, 0},
        {"short sample rows leave the slot empty",
         "ct03 4\n1\n4 640 1280 0 0 0 0 0 0\n[1 2 3] 4 5\n", 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied for each row, so slots loaded by the previous one cannot be counted.
        line_library_empty();
        lines_load_file(write(r.text).c_str());
        EXPECT_EQ(used(0), r.used0);
        EXPECT_EQ(used(1), r.used1);
    }
}

TEST_F(LinesFile, StatisticsAreHalvedAndClampedIntoRange)
{
    // Tests, sums and crashes are halved together until they fit, which keeps their ratios. In the
    // first row two halvings take 200000 tests to 50000 and sum_after from 400000000 to 100000000;
    // in the second, 70000 crashes force one halving, so 10 tests become 5. Best times are not
    // halved. Negative counts become 0, and a negative best becomes 1000000.
    struct row {
        const char *stats;
        int tests, sum_after, crashes, best;
    } rows[] = {
        {"640 1280 200000 1000000 1000000 1000 400000000 0", 50000, 100000000, 0, 1000000},
        {"640 1280 10 1000 1000 20000 20000 70000", 5, 10000, 35000, 1000},
        {"640 1280 -5 -1 -1 -20 -20 -9", 0, 0, 0, 1000000},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.stats);
        line_library_empty();
        lines_load_file(write("ct03 4\n1\n" + slot_text(2, r.stats) + "0\n0\n0\n").c_str());
        const line_slot *s = &line_segment_slots(0)[0];
        ASSERT_EQ(s->count, 2);
        EXPECT_EQ(s->tests, r.tests);
        EXPECT_EQ(s->sum_after, r.sum_after);
        EXPECT_EQ(s->crashes, r.crashes);
        EXPECT_EQ(s->best_next, r.best);
    }
}

TEST_F(LinesFile, SavingNeedsLearningAndWritesIntoTheTrackFolder)
{
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    fs_shutdown();
    snprintf(line_library.track_dir, sizeof line_library.track_dir, "tk");
    ap_put(1, 0, ap_line(4, 0, 0, 0, -2, 20));
    line_library.learning = 0;
    // A filled slot and a track folder name are not enough: with learning off the save is refused
    // and returns 0.
    EXPECT_EQ(lines_save("lines_expert"), 0);
    line_library.learning = 1;
    std::string folder = dir + "/Trelvane/tk";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    EXPECT_EQ(lines_save("lines_expert"), 1);
    // The library is global, so learning and the folder name are put back before later tests can
    // inherit them.
    line_library.learning = 0;
    line_library.track_dir[0] = 0;
    struct stat st;
    EXPECT_EQ(stat((folder + "/lines_expert").c_str(), &st), 0);
    line_library_empty();
    EXPECT_EQ(lines_load_file((folder + "/lines_expert").c_str()), 1);
    EXPECT_EQ(used(1), 1);
}

// The quit and a track change leave the library, then release the track;
// a race set-up that stops early leaves it once more. The learned lines are
// in the file after all of it, not the emptied library.
TEST_F(LinesFile, LeavingSavesOnceAndTheTrackReleaseKeepsTheFile)
{
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    fs_shutdown();
    std::string folder = dir + "/Trelvane/tk";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    // Skill 0 goes with the name lines_novice, the file read back at the end.
    line_library.skill = 0;
    snprintf(line_library.track_dir, sizeof line_library.track_dir, "tk");
    ap_put(2, 0, ap_line(4, 0, 0, 0, -2, 20));
    line_library.learning = 1;
    autopilot_lines_leave();
    // The test keeps learning on through this second call and the release, so it is not the switch
    // that protects the file from being overwritten with an empty library.
    autopilot_lines_leave();
    line_library_free();
    line_library.learning = 0;
    line_library.track_dir[0] = 0;
    // The release took the slots away, so loading needs a new library, again with 4 segments to
    // match the total in the file.
    ASSERT_EQ(line_library_alloc(4), 1);
    ASSERT_EQ(lines_load_file((folder + "/lines_novice").c_str()), 1);
    EXPECT_EQ(used(2), 1);
}
