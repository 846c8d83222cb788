// The common test fixture of whole-program runs: one windowed run with a
// fresh per-user folder, skipped without an X display, ended after the test.
#pragma once

#include <gtest/gtest.h>

#include "e2e_run.h"

class e2e_windowed_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e_have_display())
            GTEST_SKIP() << "no DISPLAY";
        e2e_prepare(&r, 1);
    }
    void TearDown() override
    {
        if (e2e_have_display())
            e2e_finish(&r);
    }
    e2e_run r;
};
