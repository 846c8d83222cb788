// Screenshots: the announcement tells a written shot from one that was not.
#include <gtest/gtest.h>

#include <string>

#include "base/util_console.h"
#include "game/shell/screenshot.h"
#include "game/shell/shell_run.h"

namespace {

std::string last_console_line()
{
    return util_console.lines[(util_console.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

// Without a frame to read nothing is written: the shot is announced as not
// saved, and its number is used up all the same.
TEST(Screenshot, NothingToReadIsAnnouncedAsNotSaved)
{
    util_console_clear();
    shell.frame_width = shell.frame_height = 0;
    shell.screenshot_next = 7;
    main_screenshot();
    EXPECT_EQ(last_console_line(), "Can't save \"screenshot007.png\"");
    EXPECT_EQ(shell.screenshot_next, 8u);
    shell.screenshot_next = 0;
    util_console_clear();
}

} // namespace
