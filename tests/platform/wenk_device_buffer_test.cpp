// Buffered device input: button items pushed as events with the time of
// their own event, repeats skipped, the buffer's limit, the stamp
// adjustment for items ahead of the clock, and summed relative motion.
#include "platform/wenk.h"
#include "platform/wenk_device_buffer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

// Feeds button items and relative motion into a device buffer by hand and checks what comes out.
// Button items wait in the buffer with their own times until a poll turns them into events in the
// window's ring, where the tests pop or count them. Motion is added to a sum for each axis, which
// a read returns and clears. Buttons and axes must each be opened first, and closing them drops
// what was waiting. Item times are milliseconds of the clock that also stamps the events.
long long now_ms()
{
    int s = 0, us = 0;
    wenk_time(&s, &us);
    return (long long)s * 1000 + us / 1000;
}

// A device of a window without a window system (no locks to take).
struct fake_device {
    // The window is allocated as zero bytes, which makes its event ring empty from the start.
    wenk_window *window;
    wenk_device device;
    wenk_device_buffer buffer;
    fake_device() : window((wenk_window *)calloc(1, sizeof(wenk_window))), device(), buffer()
    {
        // The poll finds the ring to push into through this pointer, so it must be set before any
        // item is polled.
        device.window = window;
        // The low 16 bits are zero because the button number is added to the code: button 3 gives
        // 0x50003.
        device.code = 0x50000;
    }
    ~fake_device() { free(window); }
};

TEST(WenkDeviceBuffer, ButtonItemsBecomeEventsStampedWithTheirOwnTime)
{
    fake_device f;
    // All items are dated back from this one reading, so none is ahead of the clock and the
    // adjustment checked at the end stays 0.
    long long t = now_ms();
    EXPECT_FALSE(wenk_device_buffer_button(&f.device, &f.buffer, 0, 1, t)); // not in use yet
    wenk_device_buffer_open_buttons(&f.device, &f.buffer, 1);
    // The second press of button 0, 90 ms old, is accepted into the buffer like the others. It is
    // dropped at the poll, so five items give four events.
    struct {
        int button, down, age_ms;
    } items[] = {{0, 1, 100}, {0, 1, 90}, {0, 0, 80}, {3, 1, 70}, {3, 0, 60}};
    for (auto &i : items)
        EXPECT_TRUE(
            wenk_device_buffer_button(&f.device, &f.buffer, i.button, i.down, t - i.age_ms));
    wenk_device_buffer_poll(&f.device, &f.buffer);
    struct {
        int code, down, age_ms;
    } want[] = {{0x50000, 1, 100},
                {0x50000, 0, 80},
                {0x50003, 1, 70},
                {0x50003, 0, 60}}; // the repeat is gone
    for (auto &w : want) {
        int code = 0, down = 0;
        unsigned s = 0, us = 0;
        ASSERT_TRUE(wenk_event_ring_pop_timed(&f.window->events, &code, &down, &s, &us));
        EXPECT_EQ(code, w.code);
        EXPECT_EQ(down, w.down);
        EXPECT_EQ((long long)s * 1000 + us / 1000, t - w.age_ms) << w.code;
    }
    int code, down;
    EXPECT_FALSE(wenk_event_ring_pop(&f.window->events, &code, &down));
    EXPECT_EQ(f.buffer.stamp_adjust, 0);
}

TEST(WenkDeviceBuffer, HoldsTwentyFiveItemsAndForgetsThemWhenClosed)
{
    fake_device f;
    wenk_device_buffer_open_buttons(&f.device, &f.buffer, 1);
    long long t = now_ms();
    // Each item uses another button, so none counts as a repeat, and the one item beyond the limit
    // is refused.
    for (int i = 0; i < WENK_DEVICE_BUFFER_ITEMS + 1; i++)
        EXPECT_EQ(wenk_device_buffer_button(&f.device, &f.buffer, i, 1, t),
                  i < WENK_DEVICE_BUFFER_ITEMS)
            << i;
    EXPECT_FALSE(wenk_device_buffer_button(&f.device, &f.buffer, WENK_DEVICE_BUFFER_BUTTONS, 1, t));
    wenk_device_buffer_poll(&f.device, &f.buffer);
    EXPECT_EQ(f.window->events.count, WENK_DEVICE_BUFFER_ITEMS);
    // Emptying the ring by hand makes the last count show just what the second poll adds.
    f.window->events.count = 0;
    // This item is still waiting when the buttons are closed, so the poll after that must find
    // nothing.
    wenk_device_buffer_button(&f.device, &f.buffer, 40, 1, t);
    wenk_device_buffer_open_buttons(&f.device, &f.buffer, 0);
    wenk_device_buffer_poll(&f.device, &f.buffer);
    EXPECT_EQ(f.window->events.count, 0);
}

TEST(WenkDeviceBuffer, StampsAheadOfTheClockAreStampedNow)
{
    // A fixed time makes the leads exact, whatever the real clock says.
    const long long now = 5000000;
    struct {
        // The adjustment is taken off the item's time. With 30, an item at now - 10 is stamped now
        // - 40. An item at now + 40 would still be 10 ahead, so it is stamped now and the
        // adjustment grows to 40.
        int adjust;
        long long item, stamp;
        int adjust_after;
    } cases[] = {
        {0, now + 30, now, 30},       // 30 ms in the future: now, adjustment 30
        {30, now + 30, now, 30},      // the same lead again: now, no growth
        {30, now + 40, now, 40},      // a further 10 ms
        {30, now - 10, now - 40, 30}, // later items keep the adjustment
        {0, now - 5, now - 5, 0},
    };
    for (auto &c : cases) {
        int adjust = c.adjust;
        EXPECT_EQ(wenk_device_stamp(&adjust, c.item, now), c.stamp) << c.item - now;
        EXPECT_EQ(adjust, c.adjust_after) << c.item - now;
    }
}

TEST(WenkDeviceBuffer, RelativeMotionIsTheSumSinceTheLastRead)
{
    fake_device f;
    wenk_device_buffer_motion(&f.device, &f.buffer, 0, 9); // axes not open: lost
    wenk_device_buffer_open_axes(&f.device, &f.buffer, 1);
    EXPECT_EQ(wenk_device_buffer_take_motion(&f.device, &f.buffer, 0), 0);
    wenk_device_buffer_motion(&f.device, &f.buffer, 0, 5);
    // Motion is signed: 5 and -2 add up to the 3 read below, and the read after that gives 0. Axis
    // 1 keeps its own 7 meanwhile.
    wenk_device_buffer_motion(&f.device, &f.buffer, 0, -2);
    wenk_device_buffer_motion(&f.device, &f.buffer, 1, 7);
    wenk_device_buffer_motion(&f.device, &f.buffer, WENK_DEVICE_BUFFER_AXES, 7); // no such axis
    EXPECT_EQ(wenk_device_buffer_take_motion(&f.device, &f.buffer, 0), 3);
    EXPECT_EQ(wenk_device_buffer_take_motion(&f.device, &f.buffer, 0), 0);
    EXPECT_EQ(wenk_device_buffer_take_motion(&f.device, &f.buffer, 1), 7);
    wenk_device_buffer_motion(&f.device, &f.buffer, 2, 120);
    // Closing and opening again must discard the 120 that nobody has read.
    wenk_device_buffer_open_axes(&f.device, &f.buffer, 0);
    wenk_device_buffer_open_axes(&f.device, &f.buffer, 1);
    EXPECT_EQ(wenk_device_buffer_take_motion(&f.device, &f.buffer, 2), 0);
}

} // namespace
