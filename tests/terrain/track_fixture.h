// Temporary search folders for terrain and track tests: a data folder
// ($QZ_HOME) holding track folders written by the test, and an empty
// per-user folder ($XDG_DATA_HOME) that "@" saves go to.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/rmd160.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"

struct temp_folders {
    std::string data, user; // user: $XDG_DATA_HOME

    void create()
    {
        ts_folders f;
        ASSERT_TRUE(ts_folders_open(&f, "terrain", nullptr));
        data = f.data;
        user = f.home;
        fs_shutdown();
    }
    void destroy() { fs_shutdown(); }
    // Real path of a track file in the data folder.
    std::string path(const std::string &track, const std::string &file) const
    {
        return data + "/" + track + "/" + file;
    }
    // Real path of a file saved into the per-user folder.
    std::string user_path(const std::string &track, const std::string &file) const
    {
        return user + "/Trelvane/" + track + "/" + file;
    }
    void write(const std::string &track, const std::string &file, const std::string &bytes) const
    {
        mkdir((data + "/" + track).c_str(), 0755);
        ASSERT_TRUE(ts_write_file(path(track, file), bytes));
    }
};

// Whole contents of a real file, or "<missing>".
inline std::string read_all(const std::string &path) { return ts_read_file(path, "<missing>"); }

// A binary PPM of w x h filled by pixel index: byte i of the body = f(i).
inline std::string ppm(int w, int h, unsigned char (*f)(size_t))
{
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (size_t i = 0; i < (size_t)w * h * 3; i++)
        s.push_back((char)f(i));
    return s;
}

// "n c min max:" followed by side x side little-endian samples v(i).
inline std::string inline_hf(int n, const char *rest, unsigned (*v)(size_t))
{
    int side = (1 << (n + 1)) + 1;
    std::string s = std::to_string(n) + " " + rest + ":";
    for (size_t i = 0; i < (size_t)side * side; i++) {
        s.push_back((char)(v(i) & 0xff));
        s.push_back((char)(v(i) >> 8));
    }
    return s;
}

// The ground of a small flat track in the data folder's track folder: a
// 20 x 20 ft height field at 0 (n = 2, c = 2.5), grey shading and one
// "dirt.png" tile everywhere.
inline void write_flat_ground(temp_folders &dirs, const char *folder)
{
    dirs.write(folder, "terrain.hf", inline_hf(2, "2.5 0 10 ", [](size_t) { return 0u; }));
    dirs.write(folder, "shadingx2.ppm", ppm(9, 9, [](size_t) { return (unsigned char)100; }));
    dirs.write(folder, "texturelist", "dirt.png\n");
    dirs.write(folder, "tilemap", std::string(16, '\0'));
}
