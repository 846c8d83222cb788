// What the race and setup pages share: their frame, paged-list movement and
// leaving the menus for a race.
#include "game/ui/menu.h"

#include "game/rules/race.h"
#include "net/net.h"

void menu_page_begin(const char *title, widget_item *back, widget_cursor *c, widget_scale *s)
{
    const widget_colour_pair &l = widget_colours[WIDGET_LABEL];
    menu_draw_backdrop();
    widget_begin_menu(32, 0, -(WIDGET_BORDER + 1), c, s);
    widget_label_box(title, l.text, l.box, WIDGET_WIDTH, 0);
    widget_translate(c, 0, -2);
    widget_draw_item(back, menu.row == 0, c, s, WIDGET_WIDTH, 0);
}

int menu_move_paged(int key, int first, int left)
{
    int next_row = first + MENU_PAGE_ROWS;
    if (!menu_move_row(key, 0, next_row))
        return 0;
    if (left <= MENU_PAGE_ROWS && menu.row >= first + left && menu.row < next_row)
        menu.row = key == widget_keys.down ? next_row : first + left - 1;
    if (menu.row < 0)
        menu.row = 0;
    return 1;
}

void menu_leave_for_race(void)
{
    menu_open(MENU_NONE);
    // A local race is raced offline: the server is told and forgotten
    // first, so none of its rules reach the race.
    if (net_connected())
        net_leave();
}

void menu_draw_setting(const menu_setting_row *row, int highlighted, const widget_cursor *c,
                       const widget_scale *s, float width, float split)
{
    if (row->choice)
        widget_draw_choice(row->choice, highlighted, c, s, width, 0, split);
    else
        widget_draw_slider(row->slider, highlighted, c, s, width, 0, split);
}

int menu_setting_key(const menu_setting_row *row, int key)
{
    return row->choice ? widget_choice_key(row->choice, key) : widget_slider_key(row->slider, key);
}

widget_rect *menu_setting_rect(const menu_setting_row *row)
{
    return row->choice ? &row->choice->rect : &row->slider->rect;
}
