// The event ring, key names both ways, aliases, devices and axes, and the
// scan-code translation of window keys.
#include "platform/wenk.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

// Checks how key and axis names become codes and values, and how the event ring hands events on. A
// name passes through the aliases and then becomes a fixed key's code or a device's code plus a
// button number, and codes turn back into names. Devices are tested with a fake back end that
// counts the calls it gets, so opening and closing by reference can be seen. The last table checks
// the translation from SDL scan codes to the PC numbers that lie behind the 0x1000 key codes.
int wenk_sdl_scan_code(int sdl_scancode);

namespace {

TEST(WenkRing, OverflowDropsNewestAndKeepsOrder)
{
    // A ring of zero bytes is a valid empty ring and needs no other set-up.
    wenk_event_ring ring = {};
    // The ring holds 256 events, so the push with i = 256 returns 0 and leaves the older ones
    // untouched. The microseconds carry i as a serial number that shows the order.
    for (int i = 0; i < 257; i++)
        EXPECT_EQ(wenk_event_ring_push(&ring, 0x1000 + i, i % 2, 7, (unsigned)i), i < 256 ? 1 : 0);
    for (int i = 0; i < 256; i++) {
        int code, down;
        unsigned s, us;
        ASSERT_TRUE(wenk_event_ring_pop_timed(&ring, &code, &down, &s, &us));
        EXPECT_EQ(code, 0x1000 + i);
        EXPECT_EQ(down, i % 2);
        EXPECT_EQ(s, 7u);
        EXPECT_EQ(us, (unsigned)i);
    }
    int code, down;
    EXPECT_FALSE(wenk_event_ring_pop(&ring, &code, &down));
}

TEST(WenkRing, PopBeforeWaitsBehindTheOldest)
{
    wenk_event_ring ring = {};
    wenk_event_ring_push(&ring, 'x', 1, 10, 500);
    wenk_event_ring_push(&ring, 'y', 1, 10, 100); // earlier stamp, queued later
    int code, down;
    // Only the oldest event is compared with the limit. 'y' is stamped 100 and would pass 499, but
    // it stands behind 'x' at 500 and has to wait.
    EXPECT_FALSE(wenk_event_ring_pop_before(&ring, &code, &down, 10, 499));
    // The limit is inclusive: a stamp equal to it is popped.
    EXPECT_TRUE(wenk_event_ring_pop_before(&ring, &code, &down, 10, 500));
    EXPECT_EQ(code, 'x');
    EXPECT_TRUE(wenk_event_ring_pop_before(&ring, &code, &down, 10, 100));
    EXPECT_EQ(code, 'y');
    // The microseconds difference wraps: 5 s at 4294967000 us is still before
    // 5 s at 100 us in the unsigned 32-bit comparison.
    wenk_event_ring_push(&ring, 'z', 0, 5, 4294967000u);
    EXPECT_TRUE(wenk_event_ring_pop_before(&ring, &code, &down, 5, 100));
    EXPECT_EQ(code, 'z');
    EXPECT_EQ(down, 0);
    // The event takes its stamp from the clock at the push, so the time read just afterwards can't
    // be earlier than it.
    EXPECT_TRUE(wenk_event_ring_push_now(&ring, 0xdead, 1));
    unsigned s, us;
    int now_s, now_us;
    wenk_time(&now_s, &now_us);
    ASSERT_TRUE(wenk_event_ring_pop_timed(&ring, &code, &down, &s, &us));
    EXPECT_TRUE(wenk_time_no_later(s, us, (unsigned)now_s, (unsigned)now_us));
}

TEST(WenkKeys, NamesToCodes)
{
    // A key code is 0x1000 plus the scan code, and keys with an extended code add another 0x100:
    // Left Ctrl is 0x101d and Right Ctrl 0x111d. A hexadecimal name is taken as the scan code
    // itself up to 0x1ff, so "0x200" fails.
    struct {
        const char *name;
        int code; // 0: no such key
    } cases[] = {
        {"Esc", 0x1001},          {"0", 0x100b},          {"A", 0x101e},
        {"Space", 0x1039},        {" ", 0x1039},          {"left_ctrl", 0x101d},
        {"LEFT CTRL", 0x101d},    {"Right Ctrl", 0x111d}, {"Keypad Enter", 0x111c},
        {"keypad enter", 0x111c}, {"page up", 0x1149},    {"Pause", 0x1045},
        {"Num Lock", 0x1145},     {"F11", 0x1057},        {"`", 0x1029},
        {"\\", 0x102b},           {"Mouse Left", 0x2000}, {"mouse_right", 0x2002},
        {"Close", 0xdead},        {"0x1ff", 0x11ff},      {"0x200", 0},
        {"Right Alt", 0x1138},    {"Nonsense", 0},        {"up", 0x1148},
    };
    for (auto &c : cases) {
        int code = -1;
        EXPECT_EQ(wenk_key_code_from_name(&code, c.name), c.code != 0) << c.name;
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
}

TEST(WenkKeys, CodesToNames)
{
    // One code can have several names going in, but one comes out: 0x1039 gives "Space", not " ".
    // A scan code without a name of its own falls back to hexadecimal, and codes outside the known
    // ranges give null.
    struct {
        int code;
        const char *name; // null: no name
    } cases[] = {
        {0x1039, "Space"},        {0x101e, "A"},     {0x111d, "Right Ctrl"},
        {0x2001, "Mouse Middle"}, {0xdead, "Close"}, {0x11ff, "0x1ff"},
        {0x1138, "Right Alt"},    {'a', nullptr},    {0x3000, nullptr},
    };
    for (auto &c : cases) {
        const char *n = wenk_key_name(nullptr, c.code);
        if (!c.name)
            EXPECT_EQ(n, nullptr) << c.code;
        else
            EXPECT_STREQ(n, c.name) << c.code;
    }
    // This compares pointers, not text: the name is the pooled string itself.
    EXPECT_EQ(wenk_key_name(nullptr, 0x1039), wenk_intern("Space")); // pooled
}

TEST(WenkKeys, LooseCompare)
{
    // Case is ignored, and underscore, tab and space count as the same character. Where one name
    // is the start of the other, the longer one sorts after it.
    EXPECT_EQ(wenk_name_compare("left_ctrl", "Left Ctrl"), 0);
    EXPECT_EQ(wenk_name_compare("LEFT\tCTRL", "left ctrl"), 0);
    EXPECT_LT(wenk_name_compare("a", "b"), 0);
    EXPECT_GT(wenk_name_compare("Left Ctrlx", "Left Ctrl"), 0);
}

TEST(WenkAliases, LookupAddAndSecondIgnored)
{
    // A name without an alias comes back as it was given, so callers can pass any name through the
    // lookup.
    EXPECT_STREQ(wenk_alias_lookup("test-fire"), "test-fire");
    EXPECT_TRUE(wenk_alias_add("test-fire", "Left Ctrl"));
    EXPECT_FALSE(wenk_alias_add("test-fire", "Space"));
    EXPECT_STREQ(wenk_alias_lookup("test-fire"), "Left Ctrl");
    int code = 0;
    // The key lookup resolves the alias first, so "test-fire" becomes "Left Ctrl" and then 0x101d.
    // Plain keys need no window.
    EXPECT_TRUE(wenk_key_lookup(nullptr, &code, "test-fire"));
    EXPECT_EQ(code, 0x101d);
    EXPECT_EQ(wenk_intern("same text"), wenk_intern("same text"));
}

// A device back end that records what the library asks of it.
struct fake_state {
    int opens_buttons, opens_axes, closes, destroys;
};
fake_state g_fake;
// The comma operator counts the call and then returns 1, which reports success.
int fake_open_buttons(wenk_device *) { return ++g_fake.opens_buttons, 1; }
int fake_open_axes(wenk_device *) { return ++g_fake.opens_axes, 1; }
void fake_close(wenk_device *) { g_fake.closes++; }
// The value carries the index, so a read shows which axis was really asked.
int fake_read(wenk_device *, int index) { return 1000 + index; }
void fake_poll(wenk_device *) {}
void fake_destroy(wenk_device *) { g_fake.destroys++; }

wenk_device *fake_add(wenk_window *w, const char *name, int axes, int buttons)
{
    wenk_device *d = (wenk_device *)calloc(1, sizeof *d);
    // The name is made unique against the devices already in the window, and the code is computed
    // from that name. Both must therefore be set before the device is added.
    wenk_device_unique_name(w, name, d->name, sizeof d->name);
    d->code = wenk_device_code(w, d->name);
    d->axis_count = axes;
    d->button_count = buttons;
    d->ops = {fake_open_buttons, fake_open_axes, fake_close, fake_read, fake_poll, fake_destroy};
    wenk_device_add(w, d);
    return d;
}

TEST(WenkDevices, NamesCodesButtonsAndAxes)
{
    g_fake = {};
    wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
    wenk_device *a = fake_add(w, "USB Pad", 2, 2);
    wenk_device *b = fake_add(w, "USB Pad", 3, 4);
    wenk_device *c = fake_add(w, "U.S.B. Pad", 1, 1);
    // Spaces and dots are removed before names are compared, so "U.S.B. Pad" collides with the
    // other two and becomes the third.
    EXPECT_STREQ(a->name, "USBPad");
    EXPECT_STREQ(b->name, "USBPad#2");
    EXPECT_STREQ(c->name, "USBPad#3");
    EXPECT_NE(a->code, 0);
    // The low 16 bits stay free for the button number that is added to the code.
    EXPECT_EQ(a->code & 0xffff, 0);
    EXPECT_NE(a->code, b->code);
    EXPECT_EQ(wenk_device_list(w), c);

    int code = 0;
    // The first pad has two buttons, so index 3 is out of range there, while "#2" has four.
    EXPECT_FALSE(wenk_key_lookup(w, &code, "USBPad.key[3]"));
    EXPECT_TRUE(wenk_key_lookup(w, &code, "USBPad#2.key[3]"));
    EXPECT_EQ(code, b->code + 3);
    // A successful lookup also marks the device's buttons as used.
    EXPECT_TRUE(b->buttons_used);
    EXPECT_TRUE(wenk_key_lookup(w, &code, "USBPad button 1"));
    EXPECT_EQ(code, a->code + 1);
    EXPECT_STREQ(wenk_key_name(w, b->code + 3), "USBPad#2 button 3");
    EXPECT_FALSE(wenk_key_lookup(w, &code, "NoPad.key[0]"));

    EXPECT_EQ(wenk_axis_open(w, "Joystick1.axis[0]"), nullptr);
    EXPECT_EQ(wenk_axis_open(w, "USBPad.axis[2]"), nullptr);
    // Both spellings, ".axis[1]" and " axis 0", lead to the same device, so its back end is opened
    // once for the two handles.
    wenk_axis *x = wenk_axis_open(w, "USBPad.axis[1]");
    wenk_axis *y = wenk_axis_open(w, "USBPad axis 0");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(wenk_axis_read(x), 1001);
    EXPECT_EQ(wenk_axis_read(y), 1000);
    EXPECT_EQ(g_fake.opens_axes, 1); // the first reference opens
    wenk_axis_close(x);
    EXPECT_EQ(g_fake.closes, 0);
    wenk_axis_close(y);
    EXPECT_EQ(g_fake.closes, 1); // the last reference closes
    EXPECT_EQ(a->axis_refs, 0);

    wenk_axis *kept = wenk_axis_open(w, "USBPad#3.axis[0]");
    ASSERT_NE(kept, nullptr);
    wenk_close_devices(w);
    EXPECT_EQ(g_fake.closes, 2); // closed because an axis was still open
    EXPECT_EQ(g_fake.destroys, 3);
    EXPECT_EQ(wenk_device_list(w), nullptr);
    // Closing the devices does not free an axis handle that is still open, so the test frees it
    // itself.
    free(kept);
    free(w);
}

// The mask 0x7fff keeps the top bit clear, so the code stays positive after the shift by 16.
TEST(WenkDevices, CodeIsTheNameHash)
{
    wenk_window *w = (wenk_window *)calloc(1, sizeof *w);
    // "ab": s = 'a', t = 'b'; ('a' + 'b' * 256) & 0x7fff = 0x6261.
    EXPECT_EQ(wenk_device_code(w, "ab"), 0x6261 << 16);
    free(w);
}

TEST(WenkKeys, SdlScanCodesBecomePcScanCodes)
{
    // Extended keys are 256 plus their base number: the right Ctrl is 256 + 29 = 285. Num Lock and
    // Pause share 69 and differ by that 256. A key without a PC number gives -1.
    struct {
        int sdl, set1;
    } cases[] = {
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_RCTRL, 285},
        {SDL_SCANCODE_KP_ENTER, 284},
        {SDL_SCANCODE_UP, 328},
        {SDL_SCANCODE_DELETE, 339},
        {SDL_SCANCODE_NUMLOCKCLEAR, 325},
        {SDL_SCANCODE_PAUSE, 69},
        {SDL_SCANCODE_KP_DIVIDE, 309},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_AUDIOPLAY, -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(wenk_sdl_scan_code(c.sdl), c.set1) << c.sdl;
}

} // namespace
