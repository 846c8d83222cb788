// Controllers from the roll call, using SDL virtual joysticks: names, axis
// names, axis reads and button events.
#include "platform/wenk.h"
#include "platform/wenk_sdl.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {

TEST(WenkJoystick, RollCallNamesAxesAndButtons) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1, 0, 0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  SDL_Joystick *j = SDL_JoystickOpen(first);
  ASSERT_NE(j, nullptr);
  char base[200];
  wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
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
  EXPECT_FALSE(wenk_key_lookup(w, &code, (std::string(base) + ".key[4]").c_str()));
  ASSERT_TRUE(wenk_key_lookup(w, &code, (std::string(base) + ".key[3]").c_str()));
  EXPECT_EQ(code, pad->code + 3);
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
  SDL_JoystickDetachVirtual(second);
  SDL_JoystickDetachVirtual(first);
}

} // namespace
