// The common test fixtures of whole-program runs. Each test has an X server
// of its own (Xvfb), so tests run side by side: no other program's window
// takes the keyboard focus or lies over the game's while its pixels are read.
// Skipped (failed in a strict run) where no X server can be started.
#pragma once

#include <gtest/gtest.h>

#include "e2e_run.h"
#include "tests/support/ts_need.h"

class e2e_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TS_NEED(e2e_have_xvfb(), "no X server (Xvfb)");
        ASSERT_TRUE(e2e_display_open(&display, screen_w, screen_h)) << "Xvfb did not start";
    }
    void TearDown() override { e2e_display_close(&display); }
    // The screen's size; a fixture that wants another sets it in its
    // constructor.
    int screen_w = 1024, screen_h = 768;
    e2e_display display;
};

// One windowed run with a fresh per-user folder, ended after the test.
class e2e_windowed_test : public e2e_test {
protected:
    void SetUp() override
    {
        e2e_test::SetUp();
        e2e_prepare(&r, 1);
    }
    void TearDown() override
    {
        e2e_finish(&r);
        e2e_test::TearDown();
    }
    e2e_run r;
};
