// A 640 x 480 GL window with the game's wiring, capability probe and shader
// programs (as a first start sets them up), the built game data and a fresh
// per-user folder: what the drawing benchmarks of this folder share. Needs a
// display and the built data; open() says which is missing.
#pragma once

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "base/fs.h"
#include "base/glx.h"
#include "base/shader.h"
#include "base/tex.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_wiring.h"

enum { VIEW_BENCH_W = 640, VIEW_BENCH_H = 480 };

struct view_bench_window {
    gl_window gl;
    std::string home;
    const char *error = nullptr;

    int open()
    {
        std::string data = std::string(TRELVANE_BINARY_DIR) + "/data";
        struct stat st;
        if (!getenv("DISPLAY"))
            return fail("no display");
        if (stat((data + "/rabbithill/terrain.hf").c_str(), &st) != 0)
            return fail("game data not built");
        char tmpl[] = "/tmp/trelvane-viewbench-XXXXXX";
        if (!mkdtemp(tmpl))
            return fail("no temporary folder");
        home = tmpl;
        setenv("QZ_HOME", data.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        fs_shutdown();
        if (!gl_window_open(&gl, "bench", VIEW_BENCH_W, VIEW_BENCH_H, 0).empty())
            return fail("no GL window");
        if (glx_info.fragment_shader)
            shader_init_programs(); // the default "use_shader" setting is on
        ts_wire();
        return 1;
    }
    int fail(const char *why)
    {
        error = why;
        return 0;
    }
    void close()
    {
        gl_window_close(&gl);
        if (!home.empty() && system(("rm -rf '" + home + "'").c_str()) != 0)
            error = "temporary folder left behind";
        fs_shutdown();
    }
};

// Seconds on the monotonic clock.
inline double view_bench_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
