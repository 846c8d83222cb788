// The "Mouse" device: there only without the option "dinputsticksonly",
// its relative axes and buttons reached through the default aliases, its
// buttons stamped with the time of their event, with and without the
// message thread. The mouse's events are queued as the window system would
// queue them. Skipped without a display.
#include "platform/wenk.h"
#include "platform/wenk_private.h"

#include <gtest/gtest.h>

#include <string.h>

#include "platform_test_util.h"
#include "tests/support/ts_need.h"

namespace {

// SDL_Event is a union, so the window's id goes into the member that fits the type; whatever is
// neither motion nor wheel is taken for a button event. A failed ASSERT leaves only this helper:
// the test that called it runs on, marked as failed.
void push(wenk_window *w, SDL_Event e)
{
    Uint32 id = SDL_GetWindowID((SDL_Window *)w->handle);
    if (e.type == SDL_MOUSEMOTION)
        e.motion.windowID = id;
    else if (e.type == SDL_MOUSEWHEEL)
        e.wheel.windowID = id;
    else
        e.button.windowID = id;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void push_motion(wenk_window *w, int dx, int dy)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    push(w, e);
}

void push_wheel(wenk_window *w, int notches)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(w, e);
}

// type and state both tell down from up, so they are set to agree.
void push_button(wenk_window *w, int button, int down)
{
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    push(w, e);
}

// Gives the first match in the order of seen, or null. The pointer goes into seen, so it is good
// only while that vector lives unchanged.
const seen_event *find(const std::vector<seen_event> &seen, int code, int down)
{
    for (auto &e : seen)
        if (e.code == code && e.down == down)
            return &e;
    return nullptr;
}

// Microseconds are cut to whole milliseconds, so times as close as 1999 and 2000 give 1 and 2; the
// comparison below allows 1 for that. Widening s first keeps the product in range.
long long ms(const seen_event &e) { return (long long)e.s * 1000 + e.us / 1000; }

TEST(WenkMouse, NoMouseDeviceWithTheDefaultOptions)
{
    TS_NEED(platform_have_display(), "no display");
    wenk_window *w = platform_open_window("", 200, 150, 24);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wenk_device_find(w, "Mouse"), nullptr);
    // The aliases lead to the Mouse device, so without it they open nothing and name no key.
    EXPECT_EQ(wenk_axis_open(w, "mouse-x"), nullptr);
    int code = 0;
    EXPECT_FALSE(wenk_key_lookup(w, &code, "mouse-left"));
    wenk_gl_close(w);
}

TEST(WenkMouse, RelativeAxesAndButtonsThroughTheAliases)
{
    TS_NEED(platform_have_display(), "no display");
    for (const char *threaded : {"", "[threaded:yes]"}) {
        SCOPED_TRACE(threaded);
        wenk_window *w =
            platform_open_window(std::string("[dinputsticksonly:no]") + threaded, 200, 150, 24);
        ASSERT_NE(w, nullptr);
        wenk_device *d = wenk_device_find(w, "Mouse");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->axis_count, 3);
        EXPECT_EQ(d->button_count, 5);
        for (const char **a = wenk_list_axes(w); *a; a++)
            EXPECT_EQ(strstr(*a, "Mouse"), nullptr) << *a; // relative axes are not listed

        wenk_axis *x = wenk_axis_open(w, "mouse-x"), *y = wenk_axis_open(w, "mouse-y");
        // The wheel is the last of the three axes, so number 3 must open nothing.
        wenk_axis *wheel = wenk_axis_open(w, "Mouse.axis[2]");
        ASSERT_TRUE(x && y && wheel);
        EXPECT_EQ(wenk_axis_open(w, "Mouse.axis[3]"), nullptr);
        // Motion adds up between reads: 5 + 7 = 12 and -3 + 1 = -2. A wheel notch counts 120, so
        // two give 240.
        push_motion(w, 5, -3);
        push_motion(w, 7, 1);
        push_wheel(w, 2);
        // The events are only queued so far; reading before they are handled, possibly on the
        // message thread, could miss some of the motion.
        ASSERT_TRUE(platform_events_handled(w));
        EXPECT_EQ(wenk_axis_read(x), 12);
        EXPECT_EQ(wenk_axis_read(y), -2);
        EXPECT_EQ(wenk_axis_read(wheel), 240);
        EXPECT_EQ(wenk_axis_read(x), 0); // the motion since the last read
        EXPECT_EQ(wenk_axis_read(wheel), 0);

        // index is the button's place on the device, in the order left, right, middle; SDL numbers
        // the middle one 2 and the right one 3.
        struct {
            const char *alias;
            int sdl_button, window_code, index;
        } buttons[] = {{"mouse-left", SDL_BUTTON_LEFT, WENK_MOUSE_LEFT, 0},
                       {"mouse-right", SDL_BUTTON_RIGHT, WENK_MOUSE_RIGHT, 1},
                       {"mouse-middle", SDL_BUTTON_MIDDLE, WENK_MOUSE_MIDDLE, 2}};
        for (auto &b : buttons) {
            int code = 0;
            ASSERT_TRUE(wenk_key_lookup(w, &code, b.alias)) << b.alias;
            EXPECT_EQ(code, d->code + b.index) << b.alias;
            push_button(w, b.sdl_button, 1);
            push_button(w, b.sdl_button, 0);
        }
        // Taken well after they happened: the device's events keep the time of
        // their own event, the same as the window's buttons.
        wenk_sleep(0, 50000, nullptr, nullptr);
        // Three buttons, down and up, each seen once under the window's code and once under the
        // device's: 3 * 2 * 2 = 12.
        std::vector<seen_event> seen = platform_collect(w, 12);
        for (auto &b : buttons)
            for (int down : {1, 0}) {
                const seen_event *own = find(seen, b.window_code, down),
                                 *dev = find(seen, d->code + b.index, down);
                ASSERT_TRUE(own && dev) << b.alias << " " << down;
                EXPECT_NEAR(ms(*dev), ms(*own), 1) << b.alias << " " << down;
            }
        wenk_axis_close(x);
        wenk_axis_close(y);
        wenk_axis_close(wheel);
        wenk_gl_close(w);
    }
}

} // namespace
