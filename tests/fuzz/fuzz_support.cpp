// The fuzz targets' folders and input split.
#include "tests/fuzz/fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs.h"
#include "base/util_console.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"

// Gives the targets a private user folder and fills it with files cut from the input, which the
// game code then opens by "@" name. The folder is set up on the first call and reused for the rest
// of the process. Input for several files is split at FUZZ_SPLIT and its parts are matched to
// names by position.
const std::string &fuzz_user_dir(void)
{
    static std::string user;
    if (!user.empty())
        return user;
    const char *data = getenv("TRELVANE_FUZZ_DATA");
    std::string built = ts_game_data();
    ts_folders f;
    // The environment variable wins over the built data; with neither, null is passed.
    if (!ts_folders_open(&f, "fuzz",
                         data && *data   ? data
                         : built.empty() ? nullptr
                                         : built.c_str()))
        abort();
    setenv("WENK_LOGFILE", (f.home + "/log.txt").c_str(), 1);
    fs_shutdown();
    user = f.user + "/";
    mkdir(user.c_str(), 0777);
    return user;
}

// Returns at least one part: empty input gives one empty string, and a separator at the end adds
// an empty last part.
std::vector<std::string> fuzz_split(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts;
    std::string all((const char *)data, size);
    size_t n = strlen(FUZZ_SPLIT), at = 0;
    for (;;) {
        size_t next = all.find(FUZZ_SPLIT, at);
        if (next == std::string::npos) {
            parts.push_back(all.substr(at));
            return parts;
        }
        parts.push_back(all.substr(at, next - at));
        at = next + n;
    }
}

void fuzz_put(const std::string &name, const std::string &bytes)
{
    std::string path = fuzz_user_dir() + name;
    // Creates the folders inside the name, such as "demos" for "demos/fz.qzdemo".
    for (size_t i = fuzz_user_dir().size(); i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0777);
    if (!ts_write_file(path, bytes))
        abort();
}

void fuzz_put_parts(const std::vector<std::string> &parts, const char *const *names, int count)
{
    for (int k = 0; k < count; k++) {
        // A name without a part is deleted, or the file of an earlier input would still be read.
        if (k < (int)parts.size())
            fuzz_put(names[k], parts[k]);
        else
            unlink((fuzz_user_dir() + names[k]).c_str());
    }
}

void fuzz_quiet(void) { util_console_clear(); }

// The order fixes which part becomes which file; fuzz_seeds.cpp skips the three characters of
// "fz/", so entries need that prefix.
const char *const fuzz_track_files[] = {
    "fz/terrain.hf",  "fz/terrain.png",  "fz/shading.ppm", "fz/shadingx2.ppm",
    "fz/shadows.pgm", "fz/tileinfo",     "fz/texturelist", "fz/tilemap",
    "fz/decals",      "fz/timing_gates", "fz/flaggers",    "fz/billboards",
    "fz/statues",     "fz/lighting",     "fz/map.png",     "fz/desc",
};
const int fuzz_track_file_count = sizeof fuzz_track_files / sizeof fuzz_track_files[0];
