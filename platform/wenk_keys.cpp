// Key names: pseudo keys, the names this system gives to scan codes beyond
// the built-in table, the built-in table of PC set-1 scan codes (extended
// keys + 256), and "0x%x" for any other scan code.
#include "platform/wenk_device.h"
#include "platform/wenk_input.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

// Translates between names and event codes by scanning k_tables in order, so the order of tables
// and rows decides which match wins. From name to code, a lookup tries the alias, the tables, a
// hex scan code and last a device button, which also puts that device's buttons in use. From code
// to name it goes through the tables, hex and the device. Names handed out come from wenk_intern,
// so they outlive the local buffers they are built in.
struct key_row {
    int code; // full event code for pseudo keys, scan code otherwise
    const char *name;
};

static const key_row k_pseudo_keys[] = {
    {WENK_EVENT_CLOSE, "Close"},
    {WENK_MOUSE_LEFT, "Mouse Left"},
    {WENK_MOUSE_MIDDLE, "Mouse Middle"},
    {WENK_MOUSE_RIGHT, "Mouse Right"},
};

// Keys the built-in table leaves out, named the way a keyboard labels them.
static const key_row k_system_keys[] = {
    {56, "Left Alt"},      {312, "Right Alt"},     {70, "Scroll Lock"},  {311, "Print Screen"},
    {347, "Left Windows"}, {348, "Right Windows"}, {349, "Application"},
};

// Row order matters where a code appears twice: 57 is reported as "Space" because that row comes
// first, while the " " row still lets a blank, or loosely "_", find the key.
static const key_row k_builtin_keys[] = {
    {1, "Esc"},         {11, "0"},
    {2, "1"},           {3, "2"},
    {4, "3"},           {5, "4"},
    {6, "5"},           {7, "6"},
    {8, "7"},           {9, "8"},
    {10, "9"},          {30, "A"},
    {48, "B"},          {46, "C"},
    {32, "D"},          {18, "E"},
    {33, "F"},          {34, "G"},
    {35, "H"},          {23, "I"},
    {36, "J"},          {37, "K"},
    {38, "L"},          {50, "M"},
    {49, "N"},          {24, "O"},
    {25, "P"},          {16, "Q"},
    {19, "R"},          {31, "S"},
    {20, "T"},          {22, "U"},
    {47, "V"},          {17, "W"},
    {45, "X"},          {21, "Y"},
    {44, "Z"},          {12, "-"},
    {13, "="},          {26, "["},
    {27, "]"},          {39, ";"},
    {40, "'"},          {41, "`"},
    {43, "\\"},         {51, ","},
    {52, "."},          {53, "/"},
    {14, "Backspace"},  {15, "Tab"},
    {28, "Enter"},      {29, "Left Ctrl"},
    {42, "Left Shift"}, {54, "Right Shift"},
    {57, "Space"},      {57, " "},
    {58, "Caps Lock"},  {285, "Right Ctrl"},
    {338, "Insert"},    {339, "Delete"},
    {327, "Home"},      {335, "End"},
    {329, "Page Up"},   {337, "Page Down"},
    {328, "Up"},        {336, "Down"},
    {331, "Left"},      {333, "Right"},
    {59, "F1"},         {60, "F2"},
    {61, "F3"},         {62, "F4"},
    {63, "F5"},         {64, "F6"},
    {65, "F7"},         {66, "F8"},
    {67, "F9"},         {68, "F10"},
    {87, "F11"},        {88, "F12"},
    {69, "Pause"},      {325, "Num Lock"},
    {309, "Keypad /"},  {55, "Keypad *"},
    {74, "Keypad -"},   {71, "Keypad 7"},
    {72, "Keypad 8"},   {73, "Keypad 9"},
    {78, "Keypad +"},   {75, "Keypad 4"},
    {76, "Keypad 5"},   {77, "Keypad 6"},
    {79, "Keypad 1"},   {80, "Keypad 2"},
    {81, "Keypad 3"},   {284, "Keypad Enter"},
    {82, "Keypad 0"},   {83, "Keypad ."},
};

// Adding or removing a row stops the build until this count is changed too.
static_assert(sizeof k_builtin_keys / sizeof k_builtin_keys[0] == 98, "98 built-in keys");

// Works only on real arrays; a pointer would give a wrong count.
#define ROWS(t) ((int)(sizeof t / sizeof t[0]))

struct key_table {
    const key_row *rows;
    int count;
    int base; // added to a row's code to make the event code
};

// Base turns table codes into event codes: "A" is 0x1000 + 30 = 0x101e, while pseudo keys already
// hold full codes and add 0.
static const key_table k_tables[] = {
    {k_pseudo_keys, ROWS(k_pseudo_keys), 0},
    {k_system_keys, ROWS(k_system_keys), WENK_KEY_BASE},
    {k_builtin_keys, ROWS(k_builtin_keys), WENK_KEY_BASE},
};

static int name_norm(int c)
{
    // The casts are needed because isspace and tolower are undefined for negative char values
    // other than EOF.
    return (c == '_' || isspace((unsigned char)c)) ? ' ' : tolower((unsigned char)c);
}

int wenk_name_compare(const char *a, const char *b)
{
    while (*a && *b && name_norm(*a) == name_norm(*b)) {
        a++;
        b++;
    }
    // The end of a text counts as 0, so a prefix sorts first: "Left" against "Left Alt" gives 0 -
    // 32, which is negative.
    return name_norm(*a) - name_norm(*b);
}

static int table_find(const key_table *t, const char *name, int loose)
{
    for (int i = 0; i < t->count; i++) {
        int same =
            loose ? !wenk_name_compare(t->rows[i].name, name) : !strcmp(t->rows[i].name, name);
        if (same)
            return t->base + t->rows[i].code;
    }
    return -1;
}

int wenk_key_code_from_name(int *code, const char *name)
{
    // The exact pass covers all tables before the loose one starts, so an exact match in a later
    // table beats a loose match in an earlier one.
    for (int loose = 0; loose < 2; loose++)
        for (const key_table &t : k_tables) {
            int c = table_find(&t, name, loose);
            if (c >= 0) {
                *code = c;
                return 1;
            }
        }
    unsigned v = 0;
    // "0x1ff" is 511 and gives 0x11ff; "0x200" is out of range and fails. This reads back the hex
    // names that wenk_key_name makes.
    if (sscanf(name, "0x%x", &v) == 1 && v < WENK_KEY_SCAN_COUNT) {
        *code = WENK_KEY_BASE + (int)v;
        return 1;
    }
    return 0;
}

// "pad.key[3]" or "pad button 3": a button of an existing device.
static int button_lookup(wenk_window *w, int *code, const char *name)
{
    char dev[64];
    int n = -1;
    // The width 63 leaves room for the terminator in dev. "pad button 3" has no dot, so the first
    // scan returns 1 and the second form is tried.
    if (sscanf(name, "%63[^.].key[%d]", dev, &n) != 2 &&
        sscanf(name, "%63s button %d", dev, &n) != 2)
        return 0;
    // Keeps n within the 8 bits that wenk_button_name takes back out of the code.
    if (n < 0 || n > 255)
        return 0;
    // Without a window there are no devices to search, but key names still resolve through the
    // caller.
    wenk_device *d = w ? wenk_device_find(w, dev) : nullptr;
    if (!d || n >= d->button_count)
        return 0;
    if (!d->ops.open_buttons || !d->ops.open_buttons(d))
        return 0;
    // Set only once the back end has opened the buttons; wenk_poll_devices skips devices without
    // this flag.
    d->buttons_used = 1;
    *code = d->code + n;
    return 1;
}

int wenk_key_lookup(wenk_window *w, int *code, const char *name)
{
    name = wenk_alias_lookup(name);
    // The short circuit means a name that matches a key never opens a device's buttons.
    return wenk_key_code_from_name(code, name) || button_lookup(w, code, name);
}

static const char *table_name(const key_table *t, int code)
{
    for (int i = 0; i < t->count; i++)
        if (t->base + t->rows[i].code == code)
            return t->rows[i].name;
    return nullptr;
}

const char *wenk_key_name(wenk_window *w, int code)
{
    for (const key_table &t : k_tables) {
        const char *n = table_name(&t, code);
        if (n)
            return wenk_intern(n);
    }
    // A scan code in no table still gets a name: 0x1054 becomes "0x54".
    if (code >= WENK_KEY_BASE && code < WENK_KEY_BASE + WENK_KEY_SCAN_COUNT) {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%x", code - WENK_KEY_BASE);
        return wenk_intern(hex);
    }
    wenk_device *d = w ? wenk_device_by_code(w, code) : nullptr;
    return d ? wenk_button_name(d, code) : nullptr;
}

const char *wenk_button_name(wenk_device *d, int code)
{
    char text[1100];
    // The mask leaves just the button number, so 0x42410003 on "pad" gives "pad button 3", a form
    // that button_lookup accepts.
    snprintf(text, sizeof text, "%.1000s button %d", d->name, code & 0xff);
    return wenk_intern(text);
}
