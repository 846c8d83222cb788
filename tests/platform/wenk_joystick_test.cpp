// Controllers from the roll call, using SDL virtual joysticks: names, axis
// names, axis reads, button events and their stamps, the roll call's log.
#include "platform/wenk.h"
#include "platform/wenk_sdl.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "platform_test_util.h"

namespace {

// Runs the controller code against SDL virtual joysticks. The roll call turns each attached
// joystick into a device of the window; axes are then read directly, while button changes reach
// the window's event ring when the devices are polled. A button has to be looked up by name before
// its press is expected as an event. The remaining tests check that an event keeps its own time
// and that the roll call writes the devices to the log.
TEST(WenkJoystick, RollCallNamesAxesAndButtons)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    // The second joystick has the same type and so the same name as the first, which makes the
    // roll call add "#2" to one of them.
    int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1, 0, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SDL_Joystick *j = SDL_JoystickOpen(first);
    ASSERT_NE(j, nullptr);
    char base[200];
    wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
    // The expected name is cleaned by the same function while the window has no devices; after the
    // roll call it would get a suffix.
    wenk_device_unique_name(w, SDL_JoystickNameForIndex(first), base, sizeof base);

    wenk_sdl_joystick_roll_call(w);
    wenk_device *pad = wenk_device_find(w, base);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->axis_count, 2);
    EXPECT_EQ(pad->button_count, 4);
    std::string twin = std::string(base) + "#2";
    ASSERT_NE(wenk_device_find(w, twin.c_str()), nullptr);

    const char **axes = wenk_list_axes(w);
    int n = 0;
    // The list ends with a null pointer. Two axes of one pad and one of the other make three.
    while (axes[n])
        n++;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(axes[0]), std::string(base) + " axis 0");

    wenk_axis *x = wenk_axis_open(w, (std::string(base) + ".axis[1]").c_str());
    ASSERT_NE(x, nullptr);
    SDL_JoystickSetVirtualAxis(j, 1, -32768);
    EXPECT_EQ(wenk_axis_read(x), -32767); // the range is symmetric
    SDL_JoystickSetVirtualAxis(j, 1, 12000);
    EXPECT_EQ(wenk_axis_read(x), 12000);
    wenk_axis_close(x);

    int code = 0;
    // The pad has four buttons, numbered 0 to 3, so 4 is refused.
    EXPECT_FALSE(wenk_key_lookup(w, &code, (std::string(base) + ".key[4]").c_str()));
    ASSERT_TRUE(wenk_key_lookup(w, &code, (std::string(base) + ".key[3]").c_str()));
    EXPECT_EQ(code, pad->code + 3);
    // The press comes after the lookup, which puts the buttons in use, and before the poll, which
    // reports the change.
    SDL_JoystickSetVirtualButton(j, 3, 1);
    wenk_poll_devices(wenk_device_list(w));
    int got = 0, down = 0;
    ASSERT_TRUE(wenk_event_ring_pop(&w->events, &got, &down));
    EXPECT_EQ(got, pad->code + 3);
    EXPECT_EQ(down, 1);
    EXPECT_FALSE(wenk_event_ring_pop(&w->events, &got, &down)); // no change, no event

    wenk_close_devices(w);
    free(w->axis_names);
    free(w);
    SDL_JoystickClose(j);
    // The higher device index goes first: detaching a joystick moves the indices above it down, so
    // the other order could make the second index wrong.
    SDL_JoystickDetachVirtual(second);
    SDL_JoystickDetachVirtual(first);
}

TEST(WenkJoystick, ButtonsKeepTheTimeOfTheirEvent)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 2, 0);
    ASSERT_GE(index, 0);
    wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
    wenk_sdl_joystick_roll_call(w);
    ASSERT_NE(w->devices, nullptr);
    wenk_device *pad = w->devices;
    int code = 0;
    ASSERT_TRUE(wenk_key_lookup(w, &code, (std::string(pad->name) + " button 1").c_str()));

    // A press that the window system saw 200 ms before the poll.
    SDL_Event e = {};
    e.type = SDL_JOYBUTTONDOWN;
    // Events name a joystick by its instance id, which is not the device index that attaching
    // returned.
    e.jbutton.which = SDL_JoystickGetDeviceInstanceID(index);
    e.jbutton.button = 1;
    e.jbutton.state = SDL_PRESSED;
    // SDL counts milliseconds on its own clock, so the stamp has to be converted to the clock of
    // wenk_time before it can be compared.
    e.jbutton.timestamp = SDL_GetTicks() - 200;
    int s0 = 0, us0 = 0;
    // The clock is read right before the event is handed over, so the expected stamp is this
    // reading less 200 ms.
    wenk_time(&s0, &us0);
    EXPECT_EQ(wenk_sdl_joystick_event(w, &e), 1);
    wenk_poll_devices(wenk_device_list(w));
    int got = 0, down = 0;
    unsigned s = 0, us = 0;
    ASSERT_TRUE(wenk_event_ring_pop_timed(&w->events, &got, &down, &s, &us));
    EXPECT_EQ(got, pad->code + 1);
    EXPECT_EQ(down, 1);
    long long at = (long long)s * 1000 + us / 1000, then = (long long)s0 * 1000 + us0 / 1000;
    // The margin of 2 ms covers the time between the two clock readings and the rounding to whole
    // milliseconds.
    EXPECT_NEAR(at, then - 200, 2);

    wenk_close_devices(w);
    free(w->axis_names);
    free(w);
    SDL_JoystickDetachVirtual(index);
}

TEST(WenkJoystick, RollCallNamesEachDeviceOnceWithItsProduct)
{
    std::string log = ts_temp_dir("platform") + "/run.log";
    // The roll call writes to the log, whose state belongs to the process, so it runs in a child
    // that has its own log file.
    int rc = platform_in_child([&] {
        setenv("WENK_LOGFILE", log.c_str(), 1);
        unsetenv("WENK_OPTIONS");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return 10;
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
        if (index < 0)
            return 11;
        wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
        wenk_sdl_joystick_roll_call(w);
        wenk_close_devices(w);
        return 0;
    });
    ASSERT_EQ(rc, 0);
    std::string text = ts_read_file(log);
    size_t call = text.find("DirectInput roll call...\n");
    ASSERT_NE(call, std::string::npos) << text;
    // The search starts inside the header line and stops at the "] " that closes the next line's
    // stamp; adding 2 lands on the first letter of the name.
    size_t start = text.find("] ", call + 1) + 2, end = text.find('\n', start);
    std::string line = text.substr(start, end - start); // "NAME (PRODUCT)"
    // The last " (" is taken because the name may contain one itself.
    size_t open = line.rfind(" (");
    ASSERT_NE(open, std::string::npos) << line;
    // The 3 characters left out are " (" and the closing bracket: for "Pad (X1)" the size is 8 and
    // open is 3, which leaves the 2 characters "X1".
    std::string name = line.substr(0, open),
                product = line.substr(open + 2, line.size() - open - 3);
    EXPECT_FALSE(name.empty()) << line;
    EXPECT_FALSE(product.empty()) << line;
    EXPECT_NE(name, product) << line;
    EXPECT_EQ(text.find("Mouse ("), std::string::npos); // joysticks only by default
    for (const char *want :
         {"2 axes, 2 keys\n", "axis 0 is absolute\n", "End of DirectInput roll call\n"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
}

} // namespace
