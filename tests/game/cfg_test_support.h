// Shared by the settings, setup and skin tests: a temporary per-user folder
// and data folder for the file layer, file helpers, and a way back to the
// default settings between tests.
#pragma once

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/stream.h"
#include "game/rules/cfg.h"
#include "game/rules/setup.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace cfgtest {

// The temporary root, shared by every test of the binary and removed when it
// exits; XDG_DATA_HOME is root/user, QZ_HOME root/data. When the
// environment points elsewhere (first use, or another test moved it) it is
// set again and the file layer rebuilds its folders and index.
inline const std::string &root()
{
    static std::string r;
    if (r.empty()) {
        r = ts_temp_dir_kept("cfg");
        mkdir((r + "/user").c_str(), 0755);
        mkdir((r + "/data").c_str(), 0755);
    }
    const char *qz = getenv("QZ_HOME"), *xdg = getenv("XDG_DATA_HOME");
    if (!qz || r + "/data" != qz || !xdg || r + "/user" != xdg) {
        setenv("XDG_DATA_HOME", (r + "/user").c_str(), 1);
        setenv("QZ_HOME", (r + "/data").c_str(), 1);
        fs_shutdown();
    }
    return r;
}

inline std::string user_dir() { return root() + "/user/Trelvane/"; }


inline void spill(const std::string &path, const std::string &text)
{
    EXPECT_TRUE(ts_write_file(path, text)) << path;
}

// Creates an empty data file (relative to the data folder, folders made)
// and has the file layer index the data folder again.
inline void make_data_file(const std::string &rel)
{
    std::string path = root() + "/data/";
    for (size_t at = 0; (at = rel.find('/', at)) != std::string::npos; at++)
        mkdir((path + rel.substr(0, at)).c_str(), 0755);
    spill(path + rel, "");
    fs_shutdown();
}

// What cfg_write puts in "@config" now.
inline std::string written_settings()
{
    root();
    if (!cfg_write())
        return "(write failed)";
    return ts_read_file(user_dir() + "config");
}

// Applies text as "@config" lines; the number of lines refused.
inline int read_settings(const std::string &text)
{
    std::string path = root() + "/lines.txt";
    spill(path, text);
    stream *s = fs_open(path.c_str(), "rb");
    if (!s)
        return -1;
    int bad = cfg_read_stream(s);
    fs_close(s);
    return bad;
}

// The settings as they were before the first test changed any.
inline const std::string &defaults()
{
    static std::string d = written_settings();
    return d;
}

inline void restore_defaults()
{
    root();
    cfg_track_list_set(nullptr, nullptr, 0);
    read_settings(defaults());
}

// The value of key in a settings text, or "(none)".
inline std::string value_of(const std::string &text, const std::string &key)
{
    std::string k = "\n" + key + "=";
    std::string t = "\n" + text;
    size_t at = t.find(k);
    if (at == std::string::npos)
        return "(none)";
    size_t start = at + k.size();
    return t.substr(start, t.find('\n', start) - start);
}

} // namespace cfgtest
