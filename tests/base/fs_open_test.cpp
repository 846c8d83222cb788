// Opening "@" names and real paths: refused names, folder creation for
// writes, numbered backups, renames that never overwrite, the game-data
// check and the per-user folder command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "base/fs.h"
#include "base/rmd160.h"
#include "fs_fixture.h"

using fsfix::read_file;
using fsfix::slurp;

// Checks what opening, saving, renaming and checking files does on disk. A test prepares files
// with put, acts through an "@" name or a real path, and then reads the real files back, so the
// result is not judged by the same name lookup that is under test. FsGameData adds a digest that
// lives outside the folders and has to be cleared after each row. The last two tests involve other
// processes: one runs the check in a child, the other waits for a script to report through a FIFO.
class FsOpen : public testing::Test {
protected:
    fsfix::folders dirs;
    void SetUp() override { dirs.create(); }
    void TearDown() override { dirs.destroy(); }
    void put(const std::string &path, const std::string &bytes) { fsfix::write_file(path, bytes); }
    // Gives 0 when the name does not open and otherwise the result of fs_close, so 1 means the
    // file was opened and closed with success.
    static int save(const char *name, const char *mode, const char *text)
    {
        stream *s = fs_open(name, mode);
        if (!s)
            return 0;
        fs_puts(s, text);
        return fs_close(s);
    }
};

TEST_F(FsOpen, NamesLeavingTheDataFoldersAreRefused)
{
    put(dirs.root + "/secret", "secret");
    // Only a whole ".." between slashes is refused; a name that merely starts with two dots is an
    // ordinary one.
    put(dirs.data + "ok/..x", "fine");
    // The member carries a refused name, so "<null>" below also shows that an archive cannot
    // supply it.
    put(dirs.data + "pack.vok", fsfix::vok({{"../secret", "member"}}));
    const char *refused[] = {"@../secret",     "@../../secret", "@ok/../../secret",
                             "@/etc/hostname", "@..",           "@ok/.."};
    for (const char *name : refused) {
        EXPECT_EQ(slurp(name), "<null>") << name;
        // Refusal must hold for writing as well, where a slip would create or empty a file outside
        // the folders.
        EXPECT_EQ(fs_open(name, "wb"), nullptr) << name;
    }
    EXPECT_EQ(slurp("@ok/..x"), "fine");
    EXPECT_EQ(slurp("@ok"), "<null>"); // a folder is not a file
    EXPECT_EQ(slurp("@"), "<null>");
    EXPECT_EQ(read_file(dirs.root + "/secret"), "secret");
}

TEST_F(FsOpen, LongNamesAreRefusedNotCut)
{
    // The longest name that fits once the per-user folder is put before it, so that folder plus
    // name is exactly FS_NAME_MAX characters.
    size_t room = FS_NAME_MAX - dirs.user.size();
    std::string cut; // folders, as a file name cannot be that long
    // Each round adds 100 characters and the loop stops with 1 to 100 left for the file name: a
    // room of 450 gives four folders and 50 times 'b'.
    while (cut.size() + 100 < room)
        cut += std::string(99, 'a') + "/";
    cut += std::string(room - cut.size(), 'b');
    put(dirs.user + cut, "the cut name");
    EXPECT_EQ(slurp(("@" + cut).c_str()), "the cut name");
    // Three characters too long: cut to the limit, this name would be the existing file and return
    // its text.
    EXPECT_EQ(slurp(("@" + cut + "bbb").c_str()), "<null>");
    EXPECT_EQ(read_file(dirs.user + cut), "the cut name");
}

TEST_F(FsOpen, WritesGoToTheUserFolderAndMakeFolders)
{
    // The per-user folder has no "setups" yet, so the save has to make two folders and must leave
    // this copy alone.
    put(dirs.data + "setups/a/b", "data copy");
    ASSERT_EQ(save("@setups/a/b", "wb", "saved"), 1);
    EXPECT_EQ(read_file(dirs.user + "setups/a/b"), "saved");
    EXPECT_EQ(read_file(dirs.data + "setups/a/b"), "data copy");
    EXPECT_EQ(slurp("@setups/a/b"), "saved");
    // A real path gets its missing folders too, even with a doubled slash in it.
    std::string real = dirs.root + "/x//y/z.txt";
    ASSERT_EQ(save(real.c_str(), "w", "real"), 1);
    EXPECT_EQ(read_file(real), "real");
}

TEST_F(FsOpen, BackupsAreNumbered)
{
    put(dirs.user + "config", "old");
    // Numbers 1 and 2 are taken, so the old content has to move to 3 without touching the earlier
    // backups.
    put(dirs.user + "config.~1~", "one");
    put(dirs.user + "config.~2~", "two");
    ASSERT_EQ(save("@config", "~wb", "new"), 1);
    EXPECT_EQ(read_file(dirs.user + "config"), "new");
    EXPECT_EQ(read_file(dirs.user + "config.~3~"), "old");
    EXPECT_EQ(read_file(dirs.user + "config.~1~"), "one");
    // Without an existing file no backup is made.
    ASSERT_EQ(save("@fresh", "~wb", "first"), 1);
    EXPECT_EQ(read_file(dirs.user + "fresh.~1~"), "<missing>");
    EXPECT_EQ(read_file(dirs.user + "fresh"), "first");
}

TEST_F(FsOpen, RenameNeverOverwritesReplaceDoes)
{
    put(dirs.user + "a", "A");
    put(dirs.user + "b", "B");
    // The target exists, so the call gives 0 and both files keep their content.
    EXPECT_EQ(fs_rename("@a", "@b"), 0);
    EXPECT_EQ(read_file(dirs.user + "a"), "A");
    EXPECT_EQ(read_file(dirs.user + "b"), "B");
    EXPECT_EQ(fs_rename("@a", "@c"), 1);
    EXPECT_EQ(read_file(dirs.user + "c"), "A");
    EXPECT_EQ(read_file(dirs.user + "a"), "<missing>");
    // The target name is held to the same rule as an opened one, and "c" stays for the next step.
    EXPECT_EQ(fs_rename("@c", "@../c"), 0);
    EXPECT_EQ(fs_replace("@c", "@b"), 1);
    EXPECT_EQ(read_file(dirs.user + "b"), "A");
    // A missing source gives 0.
    EXPECT_EQ(fs_replace("@missing", "@b"), 0);
}

static std::string first_mib_digest(const std::string &bytes)
{
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    // Shorter data is digested whole: 5000 bytes stay 5000, while 1049276 are cut to 1048576.
    rmd160_update(&ctx, bytes.data(), (uint32_t)std::min<size_t>(bytes.size(), 1048576));
    rmd160_final(&ctx);
    // The 20-byte digest takes 40 hex digits and a terminator.
    char hex[41];
    rmd160_to_hex(ctx.digest, hex);
    return hex;
}

// The archives of the game data check: a small one, one past the digested
// first MiB, that one changed beyond it, and bytes that are no archive.
enum archive_bytes { NO_ARCHIVE, GOOD_ARCHIVE, BIG_ARCHIVE, BIG_TAIL_CHANGED, WRONG_ARCHIVE };

// The noise depends only on length and seed, so each call for the same archive gives the same
// bytes, and a digest worked out here fits the file written earlier.
static std::string archive(archive_bytes which)
{
    std::string big = fsfix::noise(1048576 + 700, 4);
    switch (which) {
    case GOOD_ARCHIVE: return fsfix::noise(5000, 9);
    case BIG_ARCHIVE: return big;
    case BIG_TAIL_CHANGED:
        // The file has 700 bytes past the first MiB, so this index lies inside it but outside the
        // digest, and the check must still pass.
        big[1048576 + 10] ^= 1; // beyond the digested part
        return big;
    case WRONG_ARCHIVE: return "not the archive";
    default: return "";
    }
}

// The archives in the per-user and data folders, the archive whose digest
// the build expects (none: no digest set), and the check's verdict.
struct game_data_case {
    const char *name;
    // NO_ARCHIVE as user or data means that no file is written there. The digest may come from an
    // archive that is in neither folder, which is how a wrong or changed file is set against the
    // good one.
    archive_bytes user, data, digest_of;
    int expect;
};

class FsGameData : public FsOpen, public testing::WithParamInterface<game_data_case> {
protected:
    // The digest belongs to the process and not to the folders, so without this a later test would
    // still find it set.
    void TearDown() override
    {
        fs_set_game_data_digest(NULL);
        FsOpen::TearDown();
    }
};

TEST_P(FsGameData, Check)
{
    const game_data_case &c = GetParam();
    if (c.user != NO_ARCHIVE)
        put(dirs.user + "zzzz.vok", archive(c.user));
    if (c.data != NO_ARCHIVE)
        put(dirs.data + "zzzz.vok", archive(c.data));
    // The temporary string from first_mib_digest lives until this whole call ends, so the pointer
    // is valid during the call.
    fs_set_game_data_digest(
        c.digest_of == NO_ARCHIVE ? "" : first_mib_digest(archive(c.digest_of)).c_str());
    EXPECT_EQ(fs_check_game_data(), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, FsGameData,
    testing::Values(game_data_case{"InTheDataFolder", NO_ARCHIVE, GOOD_ARCHIVE, GOOD_ARCHIVE, 1},
                    game_data_case{"WrongUserCopyBesideGoodData", WRONG_ARCHIVE, GOOD_ARCHIVE,
                                   GOOD_ARCHIVE, 1},
                    game_data_case{"InTheUserFolder", GOOD_ARCHIVE, NO_ARCHIVE, GOOD_ARCHIVE, 1},
                    game_data_case{"Wrong", NO_ARCHIVE, WRONG_ARCHIVE, GOOD_ARCHIVE, 0},
                    game_data_case{"Missing", NO_ARCHIVE, NO_ARCHIVE, GOOD_ARCHIVE, 0},
                    game_data_case{"NoDigestSet", NO_ARCHIVE, GOOD_ARCHIVE, NO_ARCHIVE, 0},
                    game_data_case{"ChangedAfterTheFirstMebibyte", NO_ARCHIVE, BIG_TAIL_CHANGED,
                                   BIG_ARCHIVE, 1}),
    [](const testing::TestParamInfo<game_data_case> &p) { return std::string(p.param.name); });

// In a fresh process, so the check's request is the log's first message.
TEST_F(FsOpen, GameDataCheckStartsTheLogInTheUserFolder)
{
    // This style starts the test program anew for the child, which runs SetUp itself and so has
    // its own folders. Because exit skips TearDown, the child destroys them before it leaves, and
    // it reports through its exit code whether the log was found.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("WENK_LOGFILE");
            fs_check_game_data();
            int made = read_file(dirs.user + "lastlog.txt") != "<missing>";
            dirs.destroy();
            exit(made ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FsOpen, HomeFolderOpensWithXdgOpen)
{
    std::string bin = dirs.root + "/bin/";
    std::string fifo = dirs.root + "/opened";
    // Stands in for the real command and writes its argument count and first argument, so "1|" in
    // the result proves that the path came as one argument.
    put(bin + "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + fifo + "\"\n");
    chmod((bin + "xdg-open").c_str(), 0755);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const char *path = getenv("PATH");
    std::string saved = path ? path : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    // The folder is still empty, so rmdir can remove it; the stat at the end shows that the call
    // made it again.
    rmdir(dirs.user.c_str());

    // The read end must be open before the script starts, or the script would wait for a reader.
    // O_NONBLOCK lets this open return although there is no writer yet.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs_open_home_folder(), 1);
    setenv("PATH", saved.c_str(), 1);
    std::string got;
    char buf[512];
    for (;;) {
        // Generous bound only so a broken start cannot hang the run.
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0)
            break;
        // Zero bytes mean that no writer has the FIFO open: before any text arrived it has yet to
        // start, afterwards it is done. A negative result just goes round to poll again.
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else if (n == 0 && !got.empty())
            break;
        else if (n == 0)
            usleep(1000); // the writer has not opened the pipe yet
    }
    close(fd);
    // The fixture's path ends in '/', but the command is given the folder without it.
    std::string folder = dirs.user.substr(0, dirs.user.size() - 1);
    EXPECT_EQ(got, "1|" + folder);
    struct stat st;
    EXPECT_EQ(stat(folder.c_str(), &st), 0);
}
