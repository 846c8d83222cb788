// Menu routing and navigation through the key handlers.
#include <gtest/gtest.h>

#include "game/shell/shell_run.h"
#include "game/ui/menu.h"

namespace {

const int CHAT = 0x1000 + 20; // any key not used by the menus

struct MenuNav : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        widget_pointer = {-100, -100};
    }
    // One key press in a frame of its own.
    int press(int key, int editor = 0)
    {
        menu_frame_begin();
        return menu_route_key(key, CHAT, editor);
    }
};

TEST_F(MenuNav, EscOpensAndClosesMainMenu)
{
    EXPECT_EQ(press(widget_keys.esc), 1);
    EXPECT_EQ(menu.open, MENU_MAIN);
    EXPECT_EQ(menu.row, 0);
    EXPECT_EQ(press(widget_keys.esc), 1);
    EXPECT_EQ(menu.open, MENU_NONE);
    EXPECT_EQ(press('a'), 0); // no menu: the game keeps the key
}

TEST_F(MenuNav, RowMovementClampsAtBothEnds)
{
    press(widget_keys.esc);
    struct {
        int key, times, want;
    } steps[] = {
        {widget_keys.up, 1, 0},
        {widget_keys.down, 3, 3},
        {widget_keys.down, 20, 8},
        {widget_keys.up, 2, 6},
    };
    for (auto &s : steps) {
        for (int i = 0; i < s.times; i++)
            press(s.key);
        EXPECT_EQ(menu.row, s.want);
    }
}

TEST_F(MenuNav, QuitThenAnyKeyEndsAndEscKeepsPlaying)
{
    press(widget_keys.esc);
    for (int i = 0; i < 8; i++)
        press(widget_keys.down);
    menu_frame_begin();
    menu_route_key(widget_keys.enter, CHAT, 0);
    EXPECT_EQ(menu.open, MENU_EXIT);
    // The rest of the frame that chose Quit (the Enter's own character) is not "any key".
    menu_route_key('\r', CHAT, 0);
    EXPECT_EQ(menu.quit, 0);
    EXPECT_EQ(menu_rows(), nullptr);
    press('x');
    EXPECT_EQ(menu.quit, 1);

    menu.quit = 0;
    press(widget_keys.esc); // closes the exit screen
    EXPECT_EQ(menu.open, MENU_NONE);
    EXPECT_EQ(menu.quit, 0);
}

TEST_F(MenuNav, SpaceThatOpensPageIsNotHandledAgain)
{
    press(widget_keys.esc);
    for (int i = 0; i < 8; i++)
        press(widget_keys.down);
    menu_frame_begin();
    menu_route_key(0x1000 + 57, CHAT, 0); // the Space key: not an activation
    menu_route_key(' ', CHAT, 0);         // its character chooses Quit
    EXPECT_EQ(menu.open, MENU_EXIT);
    menu_route_key(' ', CHAT, 0);
    EXPECT_EQ(menu.quit, 0);
}

TEST_F(MenuNav, PagesNotInTableStayClosed)
{
    press(widget_keys.esc);
    press(widget_keys.enter); // New Race
    EXPECT_EQ(menu.open, menu_screen_exists(MENU_NEW_RACE) ? MENU_NEW_RACE : MENU_MAIN);
}

TEST_F(MenuNav, ChatKeyOpensConsoleOutsideEditor)
{
    EXPECT_EQ(press(CHAT, 1), 0);
    EXPECT_EQ(menu.open, MENU_NONE);
    EXPECT_EQ(press(CHAT), 1);
    EXPECT_EQ(menu.open, MENU_CONSOLE);
    EXPECT_EQ(press(widget_keys.esc), 1);
    EXPECT_EQ(menu.open, MENU_NONE);
}

TEST_F(MenuNav, PointerHighlightsRowUnderIt)
{
    press(widget_keys.esc);
    widget_rect *const *rows = menu_rows();
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < MENU_MAIN_ROWS; i++)
        *rows[i] = {100, 100 + 20 * i, 400, 118 + 20 * i};
    menu_pointer_moved(200, 145, 0, 0);
    EXPECT_EQ(menu.row, 2);
    menu_pointer_moved(600, 145, 0, 0); // over no row: the highlight stays
    EXPECT_EQ(menu.row, 2);
    menu_pointer_moved(200, 185, 0, 1); // a binding capture pending
    EXPECT_EQ(menu.row, 2);
    // A click on a row acts through the key handler.
    menu_pointer_moved(200, 265, 0, 0);
    EXPECT_EQ(menu.row, 8);
    press(widget_keys.cursor_left);
    EXPECT_EQ(menu.open, MENU_EXIT);
}

} // namespace
