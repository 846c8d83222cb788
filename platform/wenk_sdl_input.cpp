// Window input over SDL2: SDL scan codes turned into PC set-1 scan codes,
// text input into characters, mouse buttons, event times moved onto the
// wenk_time clock, the "cursor" device reading the mouse position, and the
// mouse and controller events handed to their devices.
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_log.h"
#include "platform/wenk_sdl.h"

#include <stdlib.h>
#include <string.h>

struct scan_pair {
    int sdl;  // SDL_Scancode
    int set1; // PC set-1 code, extended keys + 256
};

static const scan_pair k_scan_pairs[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_PAUSE, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 256 + 28},
    {SDL_SCANCODE_RCTRL, 256 + 29},
    {SDL_SCANCODE_KP_DIVIDE, 256 + 53},
    {SDL_SCANCODE_PRINTSCREEN, 256 + 55},
    {SDL_SCANCODE_RALT, 256 + 56},
    {SDL_SCANCODE_NUMLOCKCLEAR, 256 + 69},
    {SDL_SCANCODE_HOME, 256 + 71},
    {SDL_SCANCODE_UP, 256 + 72},
    {SDL_SCANCODE_PAGEUP, 256 + 73},
    {SDL_SCANCODE_LEFT, 256 + 75},
    {SDL_SCANCODE_RIGHT, 256 + 77},
    {SDL_SCANCODE_END, 256 + 79},
    {SDL_SCANCODE_DOWN, 256 + 80},
    {SDL_SCANCODE_PAGEDOWN, 256 + 81},
    {SDL_SCANCODE_INSERT, 256 + 82},
    {SDL_SCANCODE_DELETE, 256 + 83},
    {SDL_SCANCODE_LGUI, 256 + 91},
    {SDL_SCANCODE_RGUI, 256 + 92},
    {SDL_SCANCODE_APPLICATION, 256 + 93},
};

int wenk_sdl_scan_code(int sdl_scancode)
{
    for (const scan_pair &p : k_scan_pairs)
        if (p.sdl == sdl_scancode)
            return p.set1;
    return -1;
}

long long wenk_sdl_stamp_ms(Uint32 sdl_ms)
{
    int now_s = 0, now_us = 0;
    wenk_time(&now_s, &now_us);
    Uint32 age = SDL_GetTicks() - sdl_ms; // unsigned: safe across the wrap
    if (age > 0x7fffffffu)                // stamped "in the future": now
        age = 0;
    // SDL's ticks and this clock turn over at different moments, so an age
    // read in whole ticks can be a millisecond long and stamp an event
    // before a moment read just ahead of it. One tick less never stamps it
    // after now.
    if (age > 0)
        age--;
    long long ms = (long long)now_s * 1000 + now_us / 1000 - age;
    return ms < 0 ? 0 : ms;
}

void wenk_sdl_stamp(Uint32 sdl_ms, unsigned *s, unsigned *us)
{
    long long ms = wenk_sdl_stamp_ms(sdl_ms);
    *s = (unsigned)(ms / 1000);
    *us = (unsigned)(ms % 1000) * 1000;
}

// The characters that a key press types without text input.
static int key_character(SDL_Keycode k)
{
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return -1;
    }
}

static void key_event(wenk_window *w, const SDL_KeyboardEvent *e)
{
    unsigned s, us;
    wenk_sdl_stamp(e->timestamp, &s, &us);
    int down = e->type == SDL_KEYDOWN;
    int scan = wenk_sdl_scan_code(e->keysym.scancode);
    if (scan >= 0)
        wenk_window_push(w, WENK_KEY_BASE + scan, down, s, us);
    int c = down ? key_character(e->keysym.sym) : -1;
    if (c >= 0)
        wenk_window_push(w, c, 1, s, us);
}

// Each code point up to 255 of the UTF-8 text becomes a character event.
static void text_event(wenk_window *w, const SDL_TextInputEvent *e)
{
    unsigned s, us;
    wenk_sdl_stamp(e->timestamp, &s, &us);
    const unsigned char *p = (const unsigned char *)e->text;
    while (*p) {
        unsigned cp = *p;
        int len = 1;
        if (cp >= 0xc0 && cp < 0xe0 && (p[1] & 0xc0) == 0x80) {
            cp = ((cp & 0x1f) << 6) | (p[1] & 0x3f);
            len = 2;
        } else if (cp >= 0x80) { // longer sequences are beyond 255
            cp = 0x100;
            while (p[len] && (p[len] & 0xc0) == 0x80)
                len++;
        }
        if (cp <= 255)
            wenk_window_push(w, (int)cp, 1, s, us);
        p += len;
    }
}

// Written on the window's thread, read by the cursor device's reads.
static int g_cursor_x = 0, g_cursor_y = 0;

static void cursor_store(int x, int y)
{
    __atomic_store_n(&g_cursor_x, x, __ATOMIC_RELAXED);
    __atomic_store_n(&g_cursor_y, y, __ATOMIC_RELAXED);
}

static void button_event(wenk_window *w, const SDL_MouseButtonEvent *e)
{
    static const int codes[] = {0, WENK_MOUSE_LEFT, WENK_MOUSE_MIDDLE, WENK_MOUSE_RIGHT};
    if (e->which == SDL_TOUCH_MOUSEID || e->button < 1 || e->button > 3)
        return;
    unsigned s, us;
    wenk_sdl_stamp(e->timestamp, &s, &us);
    cursor_store(e->x, e->y);
    wenk_window_push(w, codes[e->button], e->type == SDL_MOUSEBUTTONDOWN, s, us);
}

int wenk_sdl_input_event(wenk_window *w, const SDL_Event *e)
{
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(w, &e->key); return 1;
    case SDL_TEXTINPUT: text_event(w, &e->text); return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        button_event(w, &e->button);
        wenk_sdl_mouse_event(w, e);
        return 1;
    case SDL_MOUSEMOTION:
        cursor_store(e->motion.x, e->motion.y);
        wenk_sdl_mouse_event(w, e);
        return 1;
    case SDL_MOUSEWHEEL: wenk_sdl_mouse_event(w, e); return 1;
    default: return wenk_sdl_joystick_event(w, e);
    }
}

// The cursor device: two axes, the mouse position in client pixels.
static int cursor_ok(wenk_device *) { return 1; }
static void cursor_nothing(wenk_device *) {}
static int cursor_read(wenk_device *, int index)
{
    return __atomic_load_n(index == 0 ? &g_cursor_x : &g_cursor_y, __ATOMIC_RELAXED);
}

void wenk_sdl_cursor_add(wenk_window *w)
{
    wenk_device *d = (wenk_device *)calloc(1, sizeof *d);
    if (!d) {
        wenk_log("Out of memory\n");
        return;
    }
    strcpy(d->name, "cursor");
    d->code = wenk_device_code(w, d->name);
    d->axis_count = 2;
    d->ops = {cursor_ok, cursor_ok, cursor_nothing, cursor_read, cursor_nothing, cursor_nothing};
    wenk_device_add(w, d);
    wenk_alias_add("cursor-x", "cursor.axis[0]");
    wenk_alias_add("cursor-y", "cursor.axis[1]");
}
