// The console page: drawing the ring, the input field and its history keys.
#include "game/ui/console.h"

#include <GL/gl.h>
#include <string.h>

#include "base/font.h"
#include "base/util_console.h"
#include "game/ui/menu.h"
#include "view/scene.h"

// Draws the console page and handles its keys: ring lines from util_console above one input field.
// Enter runs the field through console_execute and, on success, accept_line files it; up and down
// swap the field with console_history entries through keep_field and field_take; keys with no role
// here go to the field. History entry 0 is the line being typed, and accepted lines follow from
// entry 1, newest first.
#define CONSOLE_WIDTH 70.666664f
#define CONSOLE_SPLIT 0.009481132f

console_history_table console_history = {{{0}}, 1, 0};
static char field_buffer[CONSOLE_FIELD_CAP + 1];
setting_text console_field = {"> ", CONSOLE_FIELD_CAP, field_buffer, 0, 1, {-1, -1, -1, -1}};
int console_scroll;
double console_last_chat_time;

static widget_rect *const rows[] = {&console_field.rect, nullptr};

widget_rect *const *console_rows(void) { return rows; }

void console_reset(void)
{
    memset(&console_history, 0, sizeof console_history);
    // The typing slot counts even when empty. With count 0, the up key would clamp position to -1
    // and index before the table.
    console_history.count = 1;
    memset(field_buffer, 0, sizeof field_buffer);
    console_field.cursor = 0;
    console_scroll = 0;
    console_last_chat_time = 0;
}

int console_ring_line(int i)
{
    // With no scroll, the bottom row i = CONSOLE_SHOWN - 1 is the line just before next; when next
    // is 0 that gives -1, which wraps to CONSOLE_LINES - 1. One addition is enough only while
    // CONSOLE_SHOWN plus the scroll stays within CONSOLE_LINES.
    int line = util_console.next - CONSOLE_SHOWN - console_scroll + i;
    return line < 0 ? line + CONSOLE_LINES : line;
}

void console_draw(void)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    widget_shade_view(0, 0, 0, 0.75f);

    widget_cursor c;
    widget_scale s;
    widget_begin_menu(53, 0.67f, -1, &c, &s);
    for (int i = 0; i < CONSOLE_SHOWN; i++) {
        if (i > 0)
            widget_translate(&c, 0, -1);
        // The carets take the place of the bottom ring line, so at scroll 1 both next - 1 and next
        // - 2 are out of view.
        if (i == CONSOLE_SHOWN - 1 && console_scroll > 0) {
            text_draw_centred_shadowed(0.75f, 0.75f, 0.75f, 1, 0, CONSOLE_WIDTH,
                                       "^    ^    ^    ^    ^");
            continue;
        }
        text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, util_console.lines[console_ring_line(i)]);
    }
    widget_translate(&c, -0.67f, -3 * WIDGET_BORDER);
    widget_draw_textfield(&console_field, menu.row == 0, &c, &s, CONSOLE_WIDTH, 1, CONSOLE_SPLIT);
    widget_end();
}

static void field_take(const char *text)
{
    widget_textfield_set(&console_field, text);
    console_field.cursor = (int)strlen(console_field.buffer);
}

static void keep_field(void)
{
    // Saved before position moves, so an unfinished line or an edit to a recalled one is still
    // there on the way back.
    char *e = console_history.entries[console_history.position];
    memcpy(e, console_field.buffer, CONSOLE_ENTRY_SIZE - 1);
    e[CONSOLE_ENTRY_SIZE - 1] = 0;
}

static void accept_line(void)
{
    console_history_table &h = console_history;
    memcpy(h.entries[0], console_field.buffer, CONSOLE_ENTRY_SIZE - 1);
    h.entries[0][CONSOLE_ENTRY_SIZE - 1] = 0;
    h.count = h.count + 1 > CONSOLE_HISTORY_ENTRIES ? CONSOLE_HISTORY_ENTRIES : h.count + 1;
    // Runs from the top down so each entry is copied before it is overwritten; upwards, entry 0
    // would fill the whole table. Accepting "a" then "b" leaves "b" in 1 and "a" in 2, and a full
    // table loses its oldest line.
    for (int k = h.count - 1; k >= 1; k--)
        memcpy(h.entries[k], h.entries[k - 1], CONSOLE_ENTRY_SIZE);
    memset(h.entries[0], 0, CONSOLE_ENTRY_SIZE);
    h.position = 0;
    widget_textfield_set(&console_field, "");
    console_field.cursor = 0;
}

void console_handle_key(int key)
{
    console_history_table &h = console_history;
    if (key != 0 && (key == widget_keys.enter || key == widget_keys.keypad_enter)) {
        // The field is run from a copy: a command may print, and nothing
        // it does may change the text being accepted.
        char line[CONSOLE_FIELD_CAP + 1];
        memcpy(line, console_field.buffer, sizeof line);
        // When console_execute returns 0, the text stays in the field and the history is
        // untouched.
        if (console_execute(line))
            accept_line();
    } else if (key != 0 && key == widget_keys.up) {
        keep_field();
        h.position = h.position + 1 > h.count - 1 ? h.count - 1 : h.position + 1;
        field_take(h.entries[h.position]);
    } else if (key != 0 && key == widget_keys.down) {
        keep_field();
        h.position = h.position - 1 < 0 ? 0 : h.position - 1;
        field_take(h.entries[h.position]);
    } else if (key != 0 && key == widget_keys.page_up) {
        console_scroll =
            console_scroll + 1 > CONSOLE_SCROLL_MAX ? CONSOLE_SCROLL_MAX : console_scroll + 1;
    } else if (key != 0 && key == widget_keys.page_down) {
        console_scroll = console_scroll - 1 < 0 ? 0 : console_scroll - 1;
    } else
        widget_textfield_key(&console_field, key);
}
