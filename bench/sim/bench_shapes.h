// Sphere-cluster collision shapes for the simulation benchmarks, written
// once per process under the bike table's shape names (and a hay bale for
// statues) into a temporary folder that becomes the per-user folder.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

inline void bench_write_shapes() {
    static int done;
    if (done) return;
    done = 1;
    char tmpl[] = "/tmp/trelvane_bench_XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir) return;
    setenv("QZ_HOME", dir, 1);
    struct { const char *name, *text; } files[] = {
        {"generic_frame.shp", "3\n0 0.2 -0.9 0.6 0.8 2500 250\n0 0.3 0.4 0.6 0.8 2500 250\n"
                              "0 -0.2 1.2 0.5 0.8 2500 250\n"},
        {"generic_fork_upper.shp", "1\n0 0 0 0.45 0.8 2500 250\n"},
        {"generic_fork_lower.shp", "1\n0 -0.2 0 0.3 0.8 2500 250\n"},
        {"generic_swingarm.shp", "2\n0 0.1 -0.4 0.3 0.8 2500 250\n0 0 0.5 0.3 0.8 2500 250\n"},
        {"generic_rider.shp", "3\n0 0.8 -0.9 0.5 0.6 2500 250\n0 0 -0.3 0.7 0.6 2500 250\n"
                              "0 -0.6 0.6 0.6 0.6 2500 250\n"},
        {"front_wheel.shp", "1\n0 0 0 1.1 1 2500 250\n"},
        {"rear_wheel.shp", "1\n0 0 0 1.0 1 2500 250\n"},
        {"hay_bale.shp", "2\n-1 0.8 0 1 1 2500 250\n1 0.8 0 1 1 2500 250\n"},
    };
    for (auto &f : files) {
        std::string path = std::string(dir) + "/" + f.name;
        if (FILE *out = fopen(path.c_str(), "wb")) {
            fputs(f.text, out);
            fclose(out);
        }
    }
}
