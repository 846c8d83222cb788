// Playback Race: the recorded demos, 20 to a page, played back or raced against.
#include "game/ui/menu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "base/util_console.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"

// Lists the demos a page at a time and starts the one chosen, either as plain playback or with the
// player racing against it. The demo list is reached through menu_hook, and playback_page with the
// row gives the index into it. fill_rows brings page and labels up to date before drawing and on
// both sides of key handling, so the labels match the page in use.
enum { PB_MODE = 1, PB_PREV, PB_FIRST, PB_NEXT = PB_FIRST + MENU_PAGE_ROWS };

static widget_item back_item = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item prev_item = {"Prev Page", {-1, -1, -1, -1}};
static widget_item next_item = {"Next Page", {-1, -1, -1, -1}};
static widget_item demo_items[MENU_PAGE_ROWS];
static int playback_page;
static widget_rect *rows[PB_NEXT + 2];

widget_rect *const *menu_rows_playback(void)
{
    rows[0] = &back_item.rect;
    rows[PB_MODE] = &cfg_playback_mode.rect;
    rows[PB_PREV] = &prev_item.rect;
    for (int i = 0; i < MENU_PAGE_ROWS; i++)
        rows[PB_FIRST + i] = &demo_items[i].rect;
    rows[PB_NEXT] = &next_item.rect;
    rows[PB_NEXT + 1] = nullptr;
    return rows;
}

static int demo_count(void) { return menu_hook.demo_count ? menu_hook.demo_count() : 0; }

static int last_page(void)
{
    // Rounds up to whole pages: 41 demos at 20 a page give (41 + 19) / 20 - 1 = 2, the third page.
    // An empty list gives -1, which is raised to 0.
    int last = (demo_count() + MENU_PAGE_ROWS - 1) / MENU_PAGE_ROWS - 1;
    return last > 0 ? last : 0;
}

// The rows follow the demo list, which start-up builds after the menus exist.
static void fill_rows(void)
{
    if (playback_page > last_page())
        playback_page = last_page();
    for (int i = 0; i < MENU_PAGE_ROWS; i++) {
        int k = playback_page * MENU_PAGE_ROWS + i;
        // A null label marks a row without a demo, and the key handler will not start such a row.
        demo_items[i].label =
            k < demo_count() && menu_hook.demo_name ? menu_hook.demo_name(k) : nullptr;
    }
}

void menu_draw_playback(void)
{
    widget_cursor c;
    widget_scale s;
    fill_rows();
    menu_page_begin("Playback Race", &back_item, &c, &s);
    widget_translate(&c, 21.993334f, 0);
    widget_draw_choice(&cfg_playback_mode, menu.row == PB_MODE, &c, &s, 20.333334f, 0, 0.5f);
    // Takes back the step to the right made for the mode choice, leaving the list 0.33 in from the
    // edge.
    widget_translate(&c, 0.33f - 21.993334f, -2);
    menu_draw_paged_list(&prev_item, demo_items, &next_item, PB_FIRST, &c, &s);
    widget_end();
}

// The player's gate when racing against a demo: the first Human gate, else gate 1.
static int player_gate(void)
{
    for (int i = 0; i < MENU_GATE_ROWS; i++)
        if (cfg_slot[i].index == GATE_HUMAN)
            return i;
    return 0;
}

static void play_demo(int k)
{
    const char *file = menu_hook.demo_file ? menu_hook.demo_file(k) : nullptr;
    if (!file)
        return;
    // Two extra bytes: one for the leading @ and one for the terminating zero.
    char *path = (char *)mem_alloc_or_die(strlen(file) + 2);
    sprintf(path, "@%s", file);
    int kinds[TRACK_SLOTS] = {0};
    int record = 0;
    // In the other mode the kinds stay zero and record stays 0, whatever the record setting says.
    if (cfg_playback_mode.index == 1) { // Race Against
        kinds[player_gate()] = GATE_HUMAN;
        record = cfg_record.index;
        if (record && strcmp(path, "@demos/default.qzdemo") == 0) {
            util_console_print("Can't record and play from same file - recording disabled");
            record = 0;
        }
    }
    // The connection is left before the race is reset, and path is freed after both calls that
    // follow the choice.
    demo_choose(path);
    menu_leave_for_race();
    if (menu_hook.race_reset)
        menu_hook.race_reset(kinds, 1, record, 0, 10, cfg_skill.index);
    free(path);
}

void menu_key_playback(int key)
{
    fill_rows();
    // Passes the number of demos from this page onwards. With 45 demos, the third page has 5, so
    // Down from the fifth entry jumps over the empty rows to Next Page.
    menu_move_paged(key, PB_FIRST, demo_count() - playback_page * MENU_PAGE_ROWS);
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
    } else if (row == PB_MODE)
        widget_choice_key(&cfg_playback_mode, key);
    else if (row == PB_PREV) {
        if (widget_button_activated(&prev_item, key))
            playback_page = playback_page > 0 ? playback_page - 1 : 0;
    } else if (row == PB_NEXT) {
        if (widget_button_activated(&next_item, key))
            playback_page = playback_page < last_page() ? playback_page + 1 : last_page();
    } else if (row >= PB_FIRST && row < PB_NEXT) {
        widget_item *e = &demo_items[row - PB_FIRST];
        int k = playback_page * MENU_PAGE_ROWS + row - PB_FIRST;
        if (e->label && k < demo_count() && widget_button_activated(e, key))
            play_demo(k);
    }
    // A page may just have been turned; this loads the labels of the new one.
    fill_rows();
}
