// Search folders, the data index and ".vok" archives: lookup order, case
// and ".gz" matches, malformed archives and the name list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "fs_fixture.h"

using fsfix::member;
using fsfix::vok;

// Writes real folders and archives to disk, then checks which file an "@" name opens and which
// names the list holds. SetUp and TearDown reset the file layer around each test, so nothing found
// in one test reaches the next. Files must be put in place before the first listing, because later
// calls repeat the same list. Contents are compared through slurp, where "<null>" means that
// nothing opened, and FsLookupOrder runs one such check over a table of places.
class FsIndex : public testing::Test {
protected:
    fsfix::folders dirs;
    void SetUp() override { dirs.create(); }
    void TearDown() override { dirs.destroy(); }
    void put(const std::string &path, const std::string &bytes) { fsfix::write_file(path, bytes); }
    // Copies the names up to the null pointer that ends the array, so that whole lists can be
    // compared with one EXPECT_EQ.
    std::vector<std::string> list()
    {
        std::vector<std::string> out;
        for (const char *const *p = fs_list(); *p; p++)
            out.push_back(*p);
        return out;
    }
};

TEST_F(FsIndex, SearchFoldersFromEnvironment)
{
    // Index 0 is the per-user folder and 1 the data folder, both with their closing '/'; an index
    // outside that range gives null.
    EXPECT_EQ(std::string(fs_search_dir(0)), dirs.user);
    EXPECT_EQ(std::string(fs_search_dir(1)), dirs.data);
    EXPECT_EQ(fs_search_dir(2), nullptr);
    EXPECT_EQ(fs_search_dir(-1), nullptr);

    // A relative XDG_DATA_HOME is ignored; without QZ_HOME the data folder
    // is the executable's.
    fs_shutdown();
    const char *home = getenv("HOME");
    std::string saved_home = home ? home : "";
    // The shutdown above makes the file layer forget its folders, so these changes must come
    // before the next fs_search_dir call, which reads the environment again.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    setenv("HOME", dirs.root.c_str(), 1);
    unsetenv("QZ_HOME");
    EXPECT_EQ(std::string(fs_search_dir(0)), dirs.root + "/.local/share/Trelvane/");
    char exe[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the size less one keep the path a valid
    // string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string folder(exe);
    // Cuts after the last '/', which stays: "/build/tests" gives "/build/".
    EXPECT_EQ(std::string(fs_search_dir(1)), folder.substr(0, folder.rfind('/') + 1));
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(FsPathJoin, NormalisesSeparators)
{
    // Backslashes turn into '/', runs of separators shrink to one, also where the two parts meet,
    // and a null on either side gives null.
    struct {
        const char *a, *b, *expect;
    } rows[] = {
        {"/home/x", "/Trelvane/", "/home/x/Trelvane/"},
        {"C:\\data\\\\", "//tracks\\a", "C:/data/tracks/a"},
        {"", "", ""},
        {"a", NULL, NULL},
        {NULL, "b", NULL},
    };
    for (auto &r : rows) {
        // The caller owns the result; free also accepts the null rows.
        char *out = fs_path_join(r.a, r.b);
        if (r.expect)
            EXPECT_STREQ(out, r.expect);
        else
            EXPECT_EQ(out, nullptr);
        free(out);
    }
}

// Each case places "x" in some of: per-user folder, data folder, an archive.
struct lookup_places {
    const char *name;
    bool user, data, archive;
    // Each copy holds the name of its own place, so the text read back tells which copy was
    // opened.
    const char *expect;
};

// Deriving from FsIndex gives each row fresh folders, so a copy from one row cannot hide a place
// in the next.
class FsLookupOrder : public FsIndex, public testing::WithParamInterface<lookup_places> {};

TEST_P(FsLookupOrder, HidesLaterPlaces)
{
    const lookup_places &r = GetParam();
    if (r.user)
        put(dirs.user + "x", "user");
    if (r.data)
        put(dirs.data + "x", "data");
    if (r.archive)
        put(dirs.data + "pack.vok", vok({{"x", "archive"}}));
    EXPECT_EQ(fsfix::slurp("@x"), r.expect);
}

INSTANTIATE_TEST_SUITE_P(Places, FsLookupOrder,
                         testing::Values(lookup_places{"UserDataArchive", true, true, true, "user"},
                                         lookup_places{"DataArchive", false, true, true, "data"},
                                         lookup_places{"Archive", false, false, true, "archive"},
                                         lookup_places{"UserArchive", true, false, true, "user"},
                                         lookup_places{"Nowhere", false, false, false, "<null>"}),
                         [](const testing::TestParamInfo<lookup_places> &p) {
                             // Becomes part of the test's name, so the row names must be unique
                             // and free of blanks and punctuation.
                             return std::string(p.param.name);
                         });

TEST_F(FsIndex, ArchiveOrderCaseAndGzipVariants)
{
    // The earlier archive name sits in the later search folder on purpose: "from a" then shows
    // that archives are ranked by name and not by the folder they lie in.
    put(dirs.user + "b.vok", vok({{"both", "from b"}, {"Tracks//Hill/desc", "Hill"}}));
    put(dirs.data + "a.vok", vok({{"both", "from a"},
                                  {"z.txt.gz", fsfix::gzip("unzipped")},
                                  {"p.txt", "plain"},
                                  {"p.txt.gz", fsfix::gzip("zipped")}}));
    put(dirs.data + "sub/Deep.TXT", "deep");
    EXPECT_EQ(fsfix::slurp("@both"), "from a"); // the archive whose name sorts first
    EXPECT_EQ(fsfix::slurp("@tracks/hill/DESC"), "Hill");
    EXPECT_EQ(fsfix::slurp("@Z.TXT"), "unzipped");
    // With both forms stored, the exact name wins over the ".gz" one.
    EXPECT_EQ(fsfix::slurp("@p.txt"), "plain");
    EXPECT_EQ(fsfix::slurp("@sub/deep.txt"), "deep");
    // The match works one way only: "desc" does not answer a request for "desc.gz".
    EXPECT_EQ(fsfix::slurp("@Tracks/Hill/desc.gz"), "<null>");
    // A real path never reaches the index.
    EXPECT_EQ(fsfix::slurp("both"), "<null>");
}

TEST_F(FsIndex, MembersReadInPlaceByOffset)
{
    // A member starts where the sizes before it add up to: 0, 1, 1 and 5001 bytes into the body.
    // The empty member must not shift its successor, and the long one needs several of slurp's
    // 333-byte reads.
    std::vector<member> members = {{"one", "1"},
                                   {"empty", ""},
                                   {"long name with blanks", std::string(5000, 'L')},
                                   {"last", "the end"}};
    put(dirs.data + "m.vok", vok(members));
    for (auto &m : members)
        EXPECT_EQ(fsfix::slurp(("@" + m.name).c_str()), m.bytes) << m.name;
}

TEST_F(FsIndex, MalformedArchivesDroppedWhole)
{
    // Two bytes for "1 ", 1021 for the name and one line feed make 1024, one more than a line may
    // have.
    std::string long_line = "1 " + std::string(1021, 'n') + "\n";
    // Nearly all rows start with a sound member "bad", so an archive that was kept up to its
    // faulty line would show up as "@bad".
    struct {
        const char *what;
        std::string bytes;
    } rows[] = {
        {"no end line", "3 bad\nabc"},
        {"carriage returns", "3 bad\r\n-\r\nabc"},
        {"line without a number", "3 bad\nfoo\n-\nabc"},
        {"negative size", "3 bad\n-1 neg\n-\nabc"},
        {"size past the end", "3 bad\n9 big\n-\nabc"},
        {"huge size", "3 bad\n99999999999 big\n-\nabc"},
        {"line of 1024 bytes", "3 bad\n" + long_line + "-\nabcn"},
        {"last line without line feed", "3 bad\n-"},
        {"size without a name", "3 bad\n3\n-\nabc"},
        {"NUL in a name", std::string("3 bad\n0 a\0b\n-\nabc", 18)},
        {"empty file", ""},
    };
    int i = 0;
    for (auto &r : rows)
        put(dirs.data + "bad" + std::to_string(i++) + ".vok", r.bytes);
    put(dirs.data + "good.vok", vok({{"good", "fine"}}));
    // Here the line is 2 + 1020 + 1 = 1023 bytes. Of the body "abcx", "edge" takes the first three
    // bytes and the long name the last.
    put(dirs.data + "edge.vok", "3 edge\n1 " + std::string(1020, 'e') + "\n-\nabcx");
    EXPECT_EQ(fsfix::slurp("@good"), "fine");
    EXPECT_EQ(fsfix::slurp("@edge"), "abc"); // a line of 1023 bytes still fits
    EXPECT_EQ(fsfix::slurp("@bad"), "<null>");
    // The archives are themselves files in the data folder and so may be listed; a stray member
    // such as "foo" fails the test.
    for (const std::string &name : list())
        EXPECT_TRUE(name.find(".vok") != std::string::npos || name == "good" || name == "edge" ||
                    name == std::string(1020, 'e'))
            << name;
}

TEST_F(FsIndex, ListIsSortedUniqueAndBuiltOnce)
{
    // The same name in both folders and in the archive must give a single entry.
    put(dirs.user + "tracks/hill/terrain.hf", "u");
    put(dirs.data + "tracks/hill/terrain.hf", "d");
    put(dirs.data + "z.vok", vok({{"a//b", "ab"}, {"tracks/hill/terrain.hf", "a"}}));
    // The doubled slash of "a//b" is folded in the list too.
    std::vector<std::string> expect = {"a/b", "tracks/hill/terrain.hf", "z.vok"};
    EXPECT_EQ(list(), expect);
    put(dirs.user + "new.txt", "made later");
    // The list stays as first built, yet the next line opens the new file, so a name need not be
    // listed to open.
    EXPECT_EQ(list(), expect);
    EXPECT_EQ(fsfix::slurp("@new.txt"), "made later");
    EXPECT_EQ(fsfix::slurp("@a/b"), "ab");
}

TEST_F(FsIndex, ScanTakesRegularFilesAndFollowsLinksWithoutLooping)
{
    put(dirs.data + "real/file", "r");
    // This link leads back to the folder above it; following it blindly would give
    // real/loop/real/loop and so on without end.
    ASSERT_EQ(symlink(dirs.data.c_str(), (dirs.data + "real/loop").c_str()), 0);
    ASSERT_EQ(symlink((dirs.data + "real").c_str(), (dirs.data + "alias").c_str()), 0);
    ASSERT_EQ(symlink((dirs.data + "real/file").c_str(), (dirs.data + "linked").c_str()), 0);
    ASSERT_EQ(mkfifo((dirs.data + "fifo").c_str(), 0666), 0);
    // A folder reached by two paths is listed under both, while the loop and the FIFO add nothing.
    std::vector<std::string> expect = {"alias/file", "linked", "real/file"};
    EXPECT_EQ(list(), expect);
    EXPECT_EQ(fsfix::slurp("@LINKED"), "r");
}
