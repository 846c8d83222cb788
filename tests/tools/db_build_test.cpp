// The game-data builder as a whole: two runs give the same bytes, the
// digest header matches the archive, and the game's file layer finds every
// archive member with the bytes that were packed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "base/fs.h"
#include "base/rmd160.h"
#include "base/stream.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

// Some of these tests run the builder as a separate program into temporary folders and compare
// whole output trees or its exit status; the others need the data folder and digest header that
// the build has already made. The archive is checked from two sides: its header is parsed and its
// digest computed here, then the results are held against the generated header and against what
// the file layer returns.
const char *kBuilder = TRELVANE_BINARY_DIR "/trelvane_databuilder";
const char *kData = TRELVANE_BINARY_DIR "/data";


// Every regular file under root, by relative path.
void list_tree(const std::string &root, const std::string &rel,
               std::map<std::string, std::string> *out)
{
    DIR *d = opendir((root + "/" + rel).c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Keys leave out the root, so trees built in two different temporary folders can be
        // compared name by name.
        std::string r = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (stat((root + "/" + r).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            list_tree(root, r, out);
        else
            (*out)[r] = ts_read_file(root + "/" + r);
    }
    closedir(d);
}

int run_builder(const std::string &out)
{
    // The header and stamp go inside the output folder too, so a listing of that folder covers
    // them along with the data.
    std::string cmd = std::string(kBuilder) + " --out " + out + "/data --header " + out +
                      "/digest.h --stamp " + out + "/stamp >/dev/null";
    return system(cmd.c_str());
}

std::string header_digest(const std::string &header)
{
    std::string text = ts_read_file(header);
    size_t q = text.find("TRELVANE_DATA_DIGEST \"");
    // The searched text is 22 characters long including the opening quote, so the copy starts at
    // the first of the 40 hex digits. A missing define gives an empty string.
    return q == std::string::npos ? "" : text.substr(q + 22, 40);
}

std::string digest_hex(const std::string &bytes, size_t limit)
{
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    rmd160_update(&ctx, bytes.data(), (uint32_t)std::min(bytes.size(), limit));
    rmd160_final(&ctx);
    char hex[41];
    rmd160_to_hex(ctx.digest, hex);
    return hex;
}

// Member names and sizes of a ".vok" header, parsed here independently of
// the file layer; false when the header is malformed.
bool parse_vok(const std::string &vok, std::map<std::string, std::string> *members)
{
    size_t pos = 0;
    // Contents follow the header in header order, which the name-sorted map would lose, so sizes
    // are kept in a list first. For "3 a\n2 b\n-\nxyzuv" the header ends at 10, a is "xyz", b is
    // "uv", and the position ends at 15, the full length.
    std::vector<std::pair<std::string, size_t>> order;
    for (;;) {
        size_t nl = vok.find('\n', pos);
        if (nl == std::string::npos)
            return false;
        std::string line = vok.substr(pos, nl - pos);
        pos = nl + 1;
        if (line == "-")
            break;
        size_t sp = line.find(' ');
        if (sp == std::string::npos)
            return false;
        order.push_back({line.substr(sp + 1), std::stoul(line.substr(0, sp))});
    }
    for (auto &m : order) {
        if (pos + m.second > vok.size())
            return false;
        (*members)[m.first] = vok.substr(pos, m.second);
        pos += m.second;
    }
    // Bytes left over after the last member also make the archive malformed.
    return pos == vok.size();
}

TEST(DataBuilder, TwoRunsGiveIdenticalFiles)
{
    std::string a = ts_temp_dir("tools"), b = ts_temp_dir("tools");
    ASSERT_EQ(run_builder(a), 0);
    ASSERT_EQ(run_builder(b), 0);
    std::map<std::string, std::string> ta, tb;
    list_tree(a, "", &ta);
    list_tree(b, "", &tb);
    // Guards against two empty listings comparing as equal.
    ASSERT_GT(ta.size(), 20u);
    // Every track comes with the robots' lines of every skill.
    for (const char *track : {"rabbithill", "tinytrack"})
        for (const char *skill : {"novice", "amateur", "expert"}) {
            std::string name = std::string("data/") + track + "/lines_" + skill;
            ASSERT_TRUE(ta.count(name)) << name;
            EXPECT_GT(ta[name].size(), 0u) << name;
        }
    // Equal counts, together with every name of the first tree being found in the second, prove
    // that both hold the same names.
    ASSERT_EQ(ta.size(), tb.size());
    for (auto &f : ta) {
        ASSERT_TRUE(tb.count(f.first)) << f.first;
        EXPECT_TRUE(f.second == tb[f.first]) << f.first << " differs between two builds";
    }
    EXPECT_EQ(header_digest(a + "/digest.h"), header_digest(b + "/digest.h"));
}

TEST(DataBuilder, HeaderHoldsDigestOfFirstMebibyte)
{
    std::string vok = ts_read_file(std::string(kData) + "/zzzz.vok");
    ASSERT_FALSE(vok.empty());
    std::string hex = header_digest(TRELVANE_BINARY_DIR "/generated/trelvane_data_digest.h");
    ASSERT_EQ(hex.size(), 40u);
    // An archive shorter than the limit is hashed whole.
    EXPECT_EQ(hex, digest_hex(vok, 1048576));
}

TEST(DataBuilder, RefusesBadDigestSetting)
{
    std::string a = ts_temp_dir("tools");
    std::string cmd = std::string(kBuilder) + " --out " + a + "/data --digest 12345 2>/dev/null";
    EXPECT_NE(system(cmd.c_str()), 0);
}

// Shuts the file layer down before and after each test, so state from one test's folders does not
// carry into the next.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "tools", kData));
        fs_shutdown();
    }
    void TearDown() override { fs_shutdown(); }
};

TEST_F(DataFolder, GameDataCheckPassesOnlyWithTheBuiltDigest)
{
    std::string hex = header_digest(TRELVANE_BINARY_DIR "/generated/trelvane_data_digest.h");
    struct {
        std::string digest;
        int expected;
    } rows[] = {{hex, 1}, {std::string(40, '0'), 0}};
    for (auto &r : rows) {
        // The digest must be set before the check, which takes no argument.
        fs_set_game_data_digest(r.digest.c_str());
        EXPECT_EQ(fs_check_game_data(), r.expected) << r.digest;
    }
}

TEST_F(DataFolder, EveryArchiveMemberReadsBackThroughTheFileLayer)
{
    std::map<std::string, std::string> members;
    ASSERT_TRUE(parse_vok(ts_read_file(std::string(kData) + "/zzzz.vok"), &members));
    ASSERT_GT(members.size(), 10u);
    for (auto &m : members) {
        std::string name = "@" + m.first;
        // Compressed members are asked for without their suffix: "a.gz" becomes "@a".
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
            name.resize(name.size() - 3);
        stream *s = fs_open(name.c_str(), "rb");
        ASSERT_NE(s, nullptr) << name;
        std::string got;
        char b[4096];
        int n;
        while ((n = fs_read(s, b, sizeof b)) > 0)
            got.append(b, (size_t)n);
        fs_close(s);
        // The lengths match only if no suffix was cut: "a" gives 2 and 2, "a.gz" gives 2 and 5. A
        // cut name stands for packed gzip bytes, which differ from the content read, so that
        // content need only be non-empty.
        if (name.size() == m.first.size() + 1)
            EXPECT_TRUE(got == m.second) << name;
        else
            EXPECT_FALSE(got.empty()) << name;
    }
}

} // namespace
