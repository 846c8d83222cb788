// The common test fixture of whole-program runs: one windowed run with a
// fresh per-user folder, skipped without an X display, ended after the test.
#pragma once

#include <gtest/gtest.h>

#include "e2e_run.h"
#include "tests/support/ts_need.h"

class e2e_windowed_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TS_NEED(e2e_have_display(), "no DISPLAY");
        e2e_prepare(&r, 1);
    }
    void TearDown() override
    {
        if (e2e_have_display())
            e2e_finish(&r);
    }
    e2e_run r;
};
