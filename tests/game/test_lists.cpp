// Track and demo lists from data file names.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "game/shell/shell_lists.h"

namespace {

// Checks how null-ended lists of data file names become the track and demo lists. Each test builds
// a list, compares it with the expected entries and frees it. The track tests hand fake_desc to
// the builder, and it answers from the shared descs map, so a test that expects descriptions fills
// descs before building.
std::map<std::string, std::string> descs;

// Returns 1 when the folder has an entry and 0 when it has none; text longer than cap is cut.
int fake_desc(const char *dir, char *out, int cap)
{
    auto it = descs.find(dir);
    if (it == descs.end())
        return 0;
    snprintf(out, cap, "%s", it->second.c_str());
    return 1;
}

TEST(TrackList, FoldersWithTerrainSortedByLongNameIgnoringCase)
{
    descs = {{"zeta", "a small track"}, {"alpha", "Big Hill"}, {"empty", ""}};
    // mid has two terrain files but gives one track; terrain.png and the terrain.hf outside any
    // folder give none.
    const char *names[] = {"alpha/desc",
                           "alpha/terrain.hf",
                           "empty/terrain.hf.gz",
                           "mid/terrain.hf",
                           "mid/terrain.hf.gz",
                           "nodesc/terrain.png",
                           "terrain.hf",
                           "zeta/terrain.hf",
                           "zzzz.vok",
                           0};
    track_list t;
    ASSERT_EQ(track_list_build(&t, names, fake_desc), 1);
    // Were case counted, "Big Hill" would sort before "a small track". mid has no description, so
    // its folder name stands in.
    const char *dirs[] = {"empty", "zeta", "alpha", "mid"};
    const char *longs[] = {"", "a small track", "Big Hill", "mid"};
    ASSERT_EQ(t.count, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(t.dirs[i], dirs[i]);
        EXPECT_STREQ(t.long_names[i], longs[i]);
    }
    EXPECT_EQ(track_list_find(&t, "alpha"), 2);
    EXPECT_EQ(track_list_find(&t, "nodesc"), -1);
    EXPECT_EQ(track_list_find(&t, 0), -1);
    track_list_free(&t);
}

TEST(TrackList, NoTracks)
{
    const char *names[] = {"zzzz.vok", 0};
    track_list t;
    ASSERT_EQ(track_list_build(&t, names, fake_desc), 1);
    EXPECT_EQ(t.count, 0);
    track_list_free(&t);
}

TEST(DemoList, DemosFolderOnlyWithDisplayNames)
{
    const char *names[] = {"demos/a.b.qzdemo", "demos/.qzdemo",   "demos/sub/run.qzdemo",
                           "other/x.qzdemo",   "demos/notes.txt", 0};
    demo_list d;
    ASSERT_EQ(demo_list_build(&d, names), 1);
    const char *files[] = {"demos/a.b.qzdemo", "demos/.qzdemo", "demos/sub/run.qzdemo"};
    // Only the last extension goes, so a.b keeps its dot. With nothing before the extension, the
    // whole path is shown.
    const char *shown[] = {"a.b", "demos/.qzdemo", "run"};
    ASSERT_EQ(d.count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(d.files[i], files[i]);
        EXPECT_STREQ(d.display_names[i], shown[i]);
    }
    demo_list_free(&d);
}

} // namespace
