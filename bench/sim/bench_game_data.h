// The simulation benchmarks ride with the game's own collision shapes: the
// file layer reads the built data folder (and a fresh per-user folder), and
// the game's wiring is installed. 0 when the data was not built.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include "base/fs.h"
#include "tests/support/ts_wiring.h"

inline int bench_use_game_data()
{
    struct stat st;
    if (stat(TRELVANE_BINARY_DIR "/data/zzzz.vok", &st) != 0)
        return 0;
    static char home[] = "/tmp/trelvane_bench_XXXXXX";
    static int made;
    if (!made && !mkdtemp(home))
        return 0;
    made = 1;
    setenv("QZ_HOME", TRELVANE_BINARY_DIR "/data", 1);
    setenv("XDG_DATA_HOME", home, 1);
    fs_shutdown();
    ts_wire();
    return 1;
}
