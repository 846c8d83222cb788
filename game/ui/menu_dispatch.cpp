// Screen table, dispatch and the key and pointer routing the frame loop uses.
#include "game/ui/menu.h"

#include "base/glx_state.h"
#include "game/ui/console.h"

// Holds the shared menu state and routes drawing, keys and pointer movement to the open screen
// through one table. Screens switch by calling menu_open; after each routed key or drag,
// note_change compares menu.open with menu.last_seen and sets menu.changed. While that is set,
// menu_key drops input, so keys left over from the same frame do not act on the new page.
// menu_frame_begin has to clear it every frame or the menus stop responding.
menu_state menu = {MENU_NONE, 0, 0, 0, MENU_NONE, {}, nullptr, -1};

struct menu_screen {
    int id;
    void (*draw)(void);
    void (*key)(int key);
    widget_rect *const *(*rows)(void);
};

// Esc does not get here through menu_route_key, which closes the menu instead, so the other keys
// quit.
static void exit_key(int) { menu.quit = 1; }

// A screen needs an entry here to draw or take keys, and menu_key_main refuses to open one without
// it. A null rows function means the pointer selects nothing.
static const menu_screen screens[] = {
    {MENU_MAIN, menu_draw_main, menu_key_main, menu_rows_main},
    {MENU_NEW_RACE, menu_draw_new_race, menu_key_new_race, menu_rows_new_race},
    {MENU_CHOOSER, menu_draw_chooser, menu_key_chooser, menu_rows_chooser},
    {MENU_PLAYBACK, menu_draw_playback, menu_key_playback, menu_rows_playback},
    {MENU_SERIES_LIST, menu_draw_series_list, menu_key_series_list, menu_rows_series_list},
    {MENU_SERIES, menu_draw_series, menu_key_series, menu_rows_series},
    {MENU_TIME_TRIAL, menu_draw_time_trial, menu_key_time_trial, menu_rows_time_trial},
    {MENU_BIKE_SETUP, menu_draw_bike_setup, menu_key_bike_setup, menu_rows_bike_setup},
    {MENU_SUSPENSION, menu_draw_suspension, menu_key_suspension, menu_rows_suspension},
    {MENU_STABILITY, menu_draw_stability, menu_key_stability, menu_rows_stability},
    {MENU_MULTIPLAYER, menu_draw_multiplayer, menu_key_multiplayer, menu_rows_multiplayer},
    {MENU_CONTROLS, menu_draw_controls, menu_key_controls, menu_rows_controls},
    {MENU_GRAPHICS, menu_draw_graphics_sound, menu_key_graphics_sound, menu_rows_graphics_sound},
    {MENU_ADVANCED_GRAPHICS, menu_draw_advanced_graphics, menu_key_advanced_graphics,
     menu_rows_advanced_graphics},
    {MENU_CONSOLE, console_draw, console_handle_key, console_rows},
    {MENU_EXIT, menu_draw_exit, exit_key, nullptr},
};

static const menu_screen *screen_of(int id)
{
    for (const menu_screen &s : screens)
        if (s.id == id)
            return &s;
    return nullptr;
}

int menu_screen_exists(int id) { return screen_of(id) != nullptr; }

void menu_reset(void)
{
    // Comes first so that axes opened for a pending capture are closed.
    menu_capture_cancel();
    menu.open = menu.last_seen = MENU_NONE;
    menu.row = menu.changed = menu.quit = 0;
    menu.server_history_position = -1;
}

// Selects the top row of the new screen. It leaves menu.changed alone; note_change sets that once
// the key has been handled.
void menu_open(int id)
{
    menu.open = id;
    menu.row = 0;
}

void menu_frame_begin(void) { menu.changed = 0; }

// The page lies over the HUD and the view whatever state they left.
void menu_draw(void)
{
    const menu_screen *s = screen_of(menu.open);
    if (!s)
        return;
    glx_overlay_begin();
    s->draw();
    glx_overlay_end();
}

void menu_key(int key)
{
    const menu_screen *s = screen_of(menu.open);
    if (s && !menu.changed)
        s->key(key);
}

widget_rect *const *menu_rows(void)
{
    const menu_screen *s = screen_of(menu.open);
    return s && s->rows ? s->rows() : nullptr;
}

static void note_change(void)
{
    if (menu.open != menu.last_seen) {
        menu.changed = 1;
        menu.last_seen = menu.open;
    }
}

int menu_route_key(int key, int chat_key, int editor_camera)
{
    if (menu_capture_key(key))
        return 1; // a pending binding capture takes every key first
    int used = 1;
    // Esc opens the main menu from the game and closes the menu from any screen, without a step
    // back through parent pages.
    if (key == widget_keys.esc && key != 0) {
        if (menu.open == MENU_NONE) {
            menu_open(MENU_MAIN);
            menu_key(key); // the main menu does nothing with Esc
        } else
            menu_open(MENU_NONE);
    } else if (menu.open != MENU_NONE) {
        // An open menu uses up the key even if the page ignores it, so the caller sees 1.
        menu_key(key);
    } else if (key == chat_key && chat_key != 0 && !editor_camera) {
        menu_open(MENU_CONSOLE);
    } else
        used = 0;
    note_change();
    return used;
}

void menu_pointer_moved(int x, int y, int button_held, int capture_pending)
{
    widget_pointer = {x, y};
    if (menu.open == MENU_NONE)
        return;
    // During a drag the page gets MENU_DRAG_KEY and the selected row stays, even if the pointer
    // slides onto another.
    if (button_held) {
        menu_key(MENU_DRAG_KEY);
        note_change();
        return;
    }
    if (capture_pending || menu.capture)
        return;
    int row = widget_hit_list(menu_rows());
    // Off every row the last selection is kept.
    if (row >= 0)
        menu.row = row;
}

// Moves the selection within first..last and stops at the ends without wrapping. Returns 1 for an
// up or down key even when the row could not move, so callers can stop there.
int menu_move_row(int key, int first, int last)
{
    if (key == widget_keys.up && key != 0)
        menu.row = menu.row - 1 < first ? first : menu.row - 1;
    else if (key == widget_keys.down && key != 0)
        menu.row = menu.row + 1 > last ? last : menu.row + 1;
    else
        return 0;
    return 1;
}
