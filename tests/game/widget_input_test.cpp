// Widget hit tests, layout and key handling.
#include <gtest/gtest.h>

#include <string.h>

#include "base/font.h"
#include "game/ui/widget.h"

namespace {

// The pointer is a global that outlives a test, so each test starts with it at (-100, -100),
// outside all the rects used here. A test that needs a hit has to move it first.
struct WidgetKeys : ::testing::Test {
    void SetUp() override
    {
        // Must come before the test bodies, which read widget_keys while building their case
        // tables. A fatal failure here keeps the body from running on unset key codes.
        ASSERT_EQ(widget_keys_init(), 1);
        widget_pointer = {-100, -100};
    }
};

TEST_F(WidgetKeys, PointerOnEdgeOrClearedRectIsOutside)
{
    // Corners are x0, y0, x1, y1. All four sides are exclusive: x = 11 and x = 29 hit, while x =
    // 10 and x = 30 miss.
    widget_rect r = {10, 20, 30, 40};
    struct {
        int x, y, inside;
    } cases[] = {
        {11, 21, 1}, {29, 39, 1}, {10, 25, 0}, {30, 25, 0}, {15, 20, 0}, {15, 40, 0},
    };
    for (auto &c : cases) {
        widget_pointer = {c.x, c.y};
        EXPECT_EQ(widget_mouse_inside(&r), c.inside) << c.x << "," << c.y;
    }
    widget_rect_clear(&r);
    widget_pointer = {-1, -1};
    EXPECT_EQ(widget_mouse_inside(&r), 0);
    widget_pointer = {0, 0};
    EXPECT_EQ(widget_mouse_inside(&r), 0);
}

TEST_F(WidgetKeys, HitListFindsFirstHoldingRect)
{
    // The rects overlap on purpose: (5, 15) lies in both b and c, and the lower index, 1, wins.
    // (50, 50) lies in c alone, and the null pointer ends the list.
    widget_rect a = {0, 0, 10, 10}, b = {0, 10, 10, 20}, c = {0, 0, 100, 100};
    widget_rect *list[] = {&a, &b, &c, nullptr};
    widget_rect *empty[] = {nullptr};
    widget_pointer = {5, 15};
    EXPECT_EQ(widget_hit_list(list), 1);
    widget_pointer = {50, 50};
    EXPECT_EQ(widget_hit_list(list), 2);
    widget_pointer = {500, 50};
    EXPECT_EQ(widget_hit_list(list), -1);
    EXPECT_EQ(widget_hit_list(empty), -1);
}

TEST_F(WidgetKeys, ButtonActivation)
{
    widget_item item = {"Go", {0, 0, 10, 10}};
    widget_pointer = {5, 5};
    EXPECT_EQ(widget_button_activated(&item, widget_keys.enter), 1);
    EXPECT_EQ(widget_button_activated(&item, widget_keys.keypad_enter), 1);
    EXPECT_EQ(widget_button_activated(&item, ' '), 1);
    EXPECT_EQ(widget_button_activated(&item, widget_keys.cursor_left), 1);
    EXPECT_EQ(widget_button_activated(&item, widget_keys.up), 0);
    widget_pointer = {50, 5};
    // The click key counts only with the pointer over the item; x = 50 is past its right edge at
    // 10.
    EXPECT_EQ(widget_button_activated(&item, widget_keys.cursor_left), 0);
}

TEST_F(WidgetKeys, ChoiceCyclesBothWays)
{
    static const char *const names[] = {"a", "b", "c"};
    // Three names with indices 0 to 2, wrapping at both ends: right from 2 gives 0 and left from 0
    // gives 2. Enter, space and a click inside the rect step forward.
    setting_choice c = {"Pick", names, 3, 2, {0, 0, 10, 10}};
    struct {
        int start;
        int key;
        int pointer_in;
        int want;
    } cases[] = {
        {2, widget_keys.right, 0, 0},       {0, widget_keys.left, 0, 2},
        {1, widget_keys.enter, 0, 2},       {2, ' ', 0, 0},
        {0, widget_keys.cursor_left, 1, 1}, {0, widget_keys.cursor_left, 0, 0},
        {1, widget_keys.up, 0, 1},          {1, 'x', 0, 1},
    };
    for (auto &k : cases) {
        c.index = k.start;
        widget_pointer = k.pointer_in ? menu_pointer{5, 5} : menu_pointer{50, 5};
        widget_choice_key(&c, k.key);
        EXPECT_EQ(c.index, k.want) << "from " << k.start << " key " << k.key;
    }
}

TEST_F(WidgetKeys, SliderStepsClicksAndClamps)
{
    // The range 0 to 100 is spread over a bar from x = 100 to x = 300, so a click at 200 gives
    // (200 - 100) / 200 * 100 = 50. Clicks slightly off the bar clamp to its end (90 gives 0), but
    // those further out, at 84 or 320, leave the value at 7.
    setting_slider s = {"Value", 50, 1, 0, 100, {0, 0, 1000, 20}, 100, 300};
    struct {
        double start;
        int key;
        int x;
        double want;
    } cases[] = {
        {50, widget_keys.left, -1, 49},       {50, widget_keys.right, -1, 51},
        {0, widget_keys.left, -1, 0},         {100, widget_keys.right, -1, 100},
        {7, widget_keys.cursor_left, 100, 0}, {7, widget_keys.cursor_left, 200, 50},
        {7, MENU_DRAG_KEY, 310, 100},         {7, widget_keys.cursor_left, 320, 7},
        {7, widget_keys.cursor_left, 84, 7},  {7, widget_keys.cursor_left, 90, 0},
        {7, widget_keys.up, 200, 7},
    };
    for (auto &c : cases) {
        s.value = c.start;
        widget_pointer = {c.x, 10};
        widget_slider_key(&s, c.key);
        EXPECT_DOUBLE_EQ(s.value, c.want) << "key " << c.key << " x " << c.x;
    }
}

TEST_F(WidgetKeys, SliderWithEmptyBarIgnoresClicks)
{
    // The bar starts and ends at x = 40, so a position on it would mean dividing by a zero width.
    // The key must report 0 and keep the value.
    setting_slider s = {"Value", 5, 1, 0, 10, {0, 0, 100, 20}, 40, 40};
    widget_pointer = {40, 10};
    EXPECT_EQ(widget_slider_key(&s, widget_keys.cursor_left), 0);
    EXPECT_DOUBLE_EQ(s.value, 5);
}

// One key press on a field: the text, cursor and insert mode before it (insert 0 overwrites), then
// the text and cursor expected after it.
struct TextCase {
    const char *start;
    int cursor, insert;
    int key;
    const char *want;
    int want_cursor;
};

TEST_F(WidgetKeys, TextFieldEditing)
{
    const TextCase cases[] = {
        {"999", 0, 1, '5', "599", 1}, // a full field loses its last character
        {"12", 2, 0, '3', "123", 3},  // overwrite at the end appends
        {"12", 0, 0, '7', "72", 1},
        {"123", 3, 1, '4', "123", 3}, // no room past the capacity
        {"ab", 0, 1, WIDGET_KEY_BACKSPACE, "ab", 0},
        {"ab", 2, 1, WIDGET_KEY_DELETE, "ab", 2},
        {"abc", 2, 1, WIDGET_KEY_BACKSPACE, "ac", 1},
        {"abc", 1, 1, WIDGET_KEY_DELETE, "ac", 1},
        {"ab", 1, 1, widget_keys.left, "ab", 0},
        {"ab", 0, 1, widget_keys.left, "ab", 0},
        {"ab", 2, 1, widget_keys.right, "ab", 2},
        {"ab", 1, 1, 300, "ab", 1},
        {"ab", 1, 1, '\r', "ab", 1},
        {"a", 1, 1, ' ', "a ", 2},
    };
    for (const TextCase &c : cases) {
        // Capacity 3 plus the terminator. strncpy adds no terminator to a three-character start,
        // so the zeroed fourth byte ends the string.
        char buf[4] = {0};
        strncpy(buf, c.start, 3);
        setting_text f = {"T", 3, buf, c.cursor, c.insert, {0, 0, 0, 0}};
        widget_textfield_key(&f, c.key);
        EXPECT_STREQ(buf, c.want) << c.start << " key " << c.key;
        EXPECT_EQ(f.cursor, c.want_cursor) << c.start << " key " << c.key;
        // Catches an edit that writes past the capacity, such as typing into the full "999".
        EXPECT_EQ(buf[3], 0);
    }
}

// The virtual screen is 4:3 and 30 lines high. At 1600x900 it is 1200 wide, and a line is 900 / 30
// = 30 pixels. At 1000x800 the width limits it: 750 high, 25 pixels a line. The y scale is
// negative, so moving down the screen lowers the cursor's y.
TEST(WidgetLayout, LetterboxCentresVirtualScreen)
{
    widget_cursor c;
    widget_scale s;
    // 16:9 window: full height, margin on the left.
    widget_menu_layout(16.0f / 9.0f, 1.0f, 1600, 900, 30, 0, 0, &c, &s);
    EXPECT_FLOAT_EQ(s.sx, 30.0f);
    EXPECT_FLOAT_EQ(s.sy, -30.0f);
    EXPECT_NEAR(c.x * s.sx, (1600 - 1200) / 2.0f, 0.01f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    // 5:4 window: full width, margin above.
    widget_menu_layout(1.0f, 0.8f, 1000, 800, 30, 0, 0, &c, &s);
    EXPECT_FLOAT_EQ(s.sx, 25.0f);
    EXPECT_FLOAT_EQ(c.x, 0.0f);
    EXPECT_NEAR(c.y * s.sy, (800 - 750) / 2.0f, 0.01f);
    // A row one line below the top of the virtual screen.
    widget_rect r;
    // c.y is -1 here, so the row is at -2, which is 50 pixels down. That is the rect's bottom
    // edge; its top is one 25-pixel line higher, and 15 units of width give 375.
    widget_cursor row = {c.x, c.y - 1};
    widget_row_rect(&row, &s, 15, &r);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 375);
    EXPECT_EQ(r.y0, 25);
    EXPECT_EQ(r.y1, 50);
}

} // namespace

namespace {

TEST(WidgetSlider, ValueColumnFitsTheLargerOfMaximumAndThousand)
{
    // The font is global, so it is put back at the end. The checks between are non-fatal, so a
    // failed one still reaches the restore.
    font saved = font_main;
    for (float &a : font_main.advances)
        a = 0.5f; // a plain fixed-width font
    setting_slider small = {"S", 5, 1, 0, 100, {0, 0, 0, 0}, 0, 0};
    setting_slider large = {"L", 5, 1, 0, 50000, {0, 0, 0, 0}, 0, 0};
    EXPECT_FLOAT_EQ(widget_slider_value_width(&small), text_width("1000.00"));
    EXPECT_FLOAT_EQ(widget_slider_value_width(&large), text_width("50000.00"));
    // Eight characters at 0.5 each; this fixes the width itself, not just its agreement with
    // text_width.
    EXPECT_FLOAT_EQ(widget_slider_value_width(&large), 4.0f);
    font_main = saved;
}

} // namespace
