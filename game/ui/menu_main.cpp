// The backdrop behind every page, the main menu and the exit screen.
#include "game/ui/menu.h"

#include <GL/gl.h>

#include "base/font.h"
#include "view/scene.h"

// Draws the main menu, the exit screen and the shaded backdrop, and opens the screen chosen from
// the main menu. The items, their target screens and their rectangles sit in three arrays indexed
// by menu.row, so adding or moving an entry means changing all three alike. A choice goes through
// menu_open, after which the dispatch table sends drawing and keys to the new screen.
static widget_item main_items[MENU_MAIN_ROWS] = {
    {"New Race", {-1, -1, -1, -1}},
    {"Playback Race", {-1, -1, -1, -1}},
    {"Points Series", {-1, -1, -1, -1}},
    {"Time Trial", {-1, -1, -1, -1}},
    {"Multiplayer", {-1, -1, -1, -1}},
    {"Bike Setup", {-1, -1, -1, -1}},
    {"Graphics/Sound Setup", {-1, -1, -1, -1}},
    {"Customize Controls", {-1, -1, -1, -1}},
    {"Quit", {-1, -1, -1, -1}},
};

// The screen each main menu row opens, in row order.
static const int main_targets[MENU_MAIN_ROWS] = {
    MENU_NEW_RACE,   MENU_PLAYBACK, MENU_SERIES_LIST, MENU_TIME_TRIAL, MENU_MULTIPLAYER,
    MENU_BIKE_SETUP, MENU_GRAPHICS, MENU_CONTROLS,    MENU_EXIT,
};

// Can be constant because the main menu's rows do not change; the closing null ends the list.
static widget_rect *const main_rows[MENU_MAIN_ROWS + 1] = {
    &main_items[0].rect, &main_items[1].rect,
    &main_items[2].rect, &main_items[3].rect,
    &main_items[4].rect, &main_items[5].rect,
    &main_items[6].rect, &main_items[7].rect,
    &main_items[8].rect, nullptr,
};

widget_rect *const *menu_rows_main(void) { return main_rows; }

void menu_draw_backdrop(void)
{
    float tx = current_view.half_width, ty = current_view.half_height;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    widget_shade_view(0.2f, 0.2f, 0.2f, 0.5f);
    // Starts again from identity so that nothing the shading did to the matrix can shift the text.
    glLoadIdentity();
    // Moves the origin to the lower right corner at depth 1. The scale then makes the view 32
    // units high for any window size, since half_height becomes 16.
    glTranslatef(tx, -ty, -1.0f);
    glScalef(ty / 16.0f, ty / 16.0f, ty / 16.0f);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1.0f, 0.0f, "2011-12-21 snapshot");
    glPopMatrix();
}

// Fully visible for the first nine seconds of the run, gone after ten.
static void draw_disclaimer(void)
{
    // Seconds left until ten, limited to 0..1 as the opacity: 4 s gives 6, cut to 1; 9.25 s gives
    // 0.75; 11 s gives 0 and nothing is drawn. Without a clock hook the time reads 0 and the text
    // stays.
    double a = 10.0 - (menu_hook.game_clock ? menu_hook.game_clock() : 0);
    a = a < 0 ? 0 : a > 1 ? 1 : a;
    if (a <= 0)
        return;
    // Width of the overlay at 40 units high, so the text centres for any window shape: half sizes
    // 1.6 and 1.2 give 53.3.
    float right = 40.0f * current_view.half_width / current_view.half_height;
    widget_begin_overlay(40);
    glTranslatef(0.0f, -37.0f, 0.0f);
    text_draw_centred_shadowed(1, 1, 1, (float)a, 0, right,
                               "Although this software depicts real objects and places, it is not");
    glTranslatef(0.0f, -1.0f, 0.0f);
    text_draw_centred_shadowed(1, 1, 1, (float)a, 0, right,
                               "endorsed by or affiliated with any of the subjects depicted.");
    widget_end();
}

void menu_draw_main(void)
{
    widget_cursor c;
    widget_scale s;
    menu_draw_backdrop();
    widget_begin_menu(32, 0, -4.5f, &c, &s);
    for (int i = 0; i < MENU_MAIN_ROWS; i++) {
        if (i > 0)
            widget_translate(&c, 0, -WIDGET_PITCH);
        widget_draw_item(&main_items[i], menu.row == i, &c, &s, WIDGET_WIDTH, 0);
    }
    widget_end();
    // Opens an overlay of its own, so it waits until the menu's widget_end.
    draw_disclaimer();
}

void menu_key_main(int key)
{
    // The result is ignored, so a key that moves the selection is also offered to the newly
    // selected item.
    menu_move_row(key, 0, MENU_MAIN_ROWS - 1);
    // The bounds come first because menu.row indexes main_items in the same test.
    if (menu.row < 0 || menu.row >= MENU_MAIN_ROWS ||
        !widget_button_activated(&main_items[menu.row], key))
        return;
    int target = main_targets[menu.row];
    // Pages that are not in the screen table yet stay closed rather than
    // showing an empty page.
    if (!menu_screen_exists(target))
        return;
    menu_open(target);
    if (target == MENU_EXIT)
        menu.changed = 1; // the key that chose Quit is not the exit screen's "any key"
}

// Has no selectable rows: exit_key sets menu.quit for a key that reaches it, while menu_route_key
// turns Esc into closing the menu, as the prompt says.
void menu_draw_exit(void)
{
    widget_cursor c;
    widget_scale s;
    menu_draw_backdrop();
    widget_begin_menu(25, 16.666666f, -10, &c, &s);
    text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Trelvane");
    glTranslatef(0.0f, -4.0f, 0.0f);
    text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f,
                               "Press any key to exit or ESC to keep playing");
    widget_end();
}
