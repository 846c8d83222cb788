// What a test needs from its run: an X display, the built game data. On a
// developer's machine a test without them is skipped; a run that always has
// both (scripts/test and CI set TRELVANE_TEST_STRICT) fails instead, so a
// lost display or data folder cannot pass as a green suite.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

// 1 when the run promises a display and the built data.
inline int ts_strict(void)
{
    const char *v = getenv("TRELVANE_TEST_STRICT");
    return v && *v && strcmp(v, "0") != 0;
}

// In a test body or SetUp: skips (or, in a strict run, fails) unless ok.
#define TS_NEED(ok, why)                                       \
    do {                                                       \
        if (!(ok)) {                                           \
            if (ts_strict())                                   \
                FAIL() << why << ", which this run must have"; \
            GTEST_SKIP() << why;                               \
        }                                                      \
    } while (0)
