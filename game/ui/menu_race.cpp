// New Race and Time Trial: the settings of the next race and Start.
#include "game/ui/menu.h"

#include <string.h>

#include "game/rules/race.h"

// Sets up and starts the two kinds of local race. The pages have separate row numbers but share
// the back and start items and the track choice, and their settings live in the cfg_ widgets,
// which are drawn, changed by key and read at Start. Starting leaves the menus and a connected
// server first, then calls race_reset through menu_hook. A new race also rotates its line-up
// afterwards and writes it back to the gate rows, ready for the next one.
enum {
    NR_START = 1,
    NR_TRACK,
    NR_RECORD,
    NR_SKILL,
    NR_MINUTES,
    NR_LAPS,
    NR_GATE,
    // One row per gate choice, counted from NR_GATE; with 40 gate rows this would be 7 + 40 - 1 =
    // 46.
    NR_LAST = NR_GATE + MENU_GATE_ROWS - 1,
    TT_START = 1,
    TT_TRACK,
    TT_GHOST,
    TT_ABORT,
    TT_LAST = TT_ABORT,
};

static widget_item back_item = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item start_item = {"Start", {-1, -1, -1, -1}};
static widget_rect *new_race_rows[NR_LAST + 2];
static widget_rect *time_trial_rows[TT_LAST + 2];

widget_rect *const *menu_rows_new_race(void)
{
    // Rows 0 to NR_LAPS in enum order, seven pointers, so the gate rows that follow begin at
    // NR_GATE, which is 7.
    widget_rect *fixed[] = {&back_item.rect, &start_item.rect,  &cfg_track.rect, &cfg_record.rect,
                            &cfg_skill.rect, &cfg_minutes.rect, &cfg_laps.rect};
    memcpy(new_race_rows, fixed, sizeof fixed);
    for (int i = 0; i < MENU_GATE_ROWS; i++)
        new_race_rows[NR_GATE + i] = &cfg_slot[i].rect;
    new_race_rows[NR_LAST + 1] = nullptr;
    return new_race_rows;
}

widget_rect *const *menu_rows_time_trial(void)
{
    // Must follow the TT_ order, since menu.row is read by those numbers. The null ends the list.
    widget_rect *all[] = {&back_item.rect,
                          &start_item.rect,
                          &cfg_track.rect,
                          &cfg_ghost_fade_distance.rect,
                          &cfg_time_trial_abort.rect,
                          nullptr};
    memcpy(time_trial_rows, all, sizeof all);
    return time_trial_rows;
}

static void draw_start(widget_cursor *c, const widget_scale *s)
{
    // The bare 1 serves both pages because NR_START and TT_START are both 1; moving Start on one
    // page would break its highlight here.
    const widget_colour_pair &p = widget_colours[menu.row == 1 ? WIDGET_START_HIGH : WIDGET_START];
    widget_draw_button(&start_item, c, s, WIDGET_WIDTH, 0, p.text, p.box);
}

void menu_draw_new_race(void)
{
    const float w = 27.166667f, split = 0.375f;
    widget_cursor c;
    widget_scale s;
    menu_page_begin("New Race", &back_item, &c, &s);
    widget_translate(&c, 0, -WIDGET_PITCH);
    draw_start(&c, &s);
    // Goes back up by the pitch just descended, so the settings column starts level with the back
    // button's row, to its right.
    widget_translate(&c, 15.5f, WIDGET_PITCH);
    widget_draw_choice(&cfg_track, menu.row == NR_TRACK, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_choice(&cfg_record, menu.row == NR_RECORD, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_choice(&cfg_skill, menu.row == NR_SKILL, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_slider(&cfg_minutes, menu.row == NR_MINUTES, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_slider(&cfg_laps, menu.row == NR_LAPS, &c, &s, w, 0, split);
    widget_end();

    widget_begin_menu(42, 4.6666665f, -13.5f, &c, &s);
    for (int col = 0; col < 2; col++) {
        // Remembers the top of the column; the translation after the inner loop uses it to return
        // to that height, 28 units further right.
        widget_cursor top = c;
        for (int i = 0; i < MENU_GATE_ROWS / 2; i++) {
            // Gates run down the first column and then the second: with 40 gate rows, the second
            // column starts at index 20.
            int g = col * (MENU_GATE_ROWS / 2) + i;
            widget_draw_choice(&cfg_slot[g], menu.row == NR_GATE + g, &c, &s, 18.666666f, 0, 0.33f);
            widget_translate(&c, 0, -WIDGET_PITCH);
        }
        widget_translate(&c, 28 + top.x - c.x, top.y - c.y);
    }
    widget_end();
}

static int is_select(int key)
{
    return key != 0 &&
           (key == widget_keys.enter || key == widget_keys.keypad_enter || key == WIDGET_KEY_SPACE);
}

// Track opens the chooser on enter, space or a click on its row.
static int track_key(int key)
{
    // Tested before the choice widget sees the key, so these inputs open the chooser instead of
    // stepping the track. A click counts when the mouse is inside the row.
    if (is_select(key) ||
        (key == widget_keys.cursor_left && widget_mouse_inside(&cfg_track.rect))) {
        menu_chooser_open("Choose Track", &cfg_track, menu_chooser_set_choice);
        return 1;
    }
    return widget_choice_key(&cfg_track, key);
}

static void start_new_race(void)
{
    // Slots beyond the gate rows keep kind 0.
    int kinds[TRACK_SLOTS] = {0};
    for (int i = 0; i < MENU_GATE_ROWS; i++)
        kinds[i] = cfg_slot[i].index;
    menu_leave_for_race();
    // The minutes are multiplied before the cast, so a fraction counts: 1.5 becomes 11520. Laps
    // are cut to a whole number.
    if (menu_hook.race_reset)
        menu_hook.race_reset(kinds, 0, cfg_record.index, (int)(cfg_minutes.value * 60 * 128),
                             (int)cfg_laps.value, cfg_skill.index);
    // Done after race_reset has been given the line-up, so the rotation shows up in the next race
    // started from this page. Without the hook the amount is 0.
    race_rotate_lineup(kinds, TRACK_SLOTS, menu_hook.rotate_lineup ? menu_hook.rotate_lineup() : 0);
    for (int i = 0; i < MENU_GATE_ROWS; i++)
        if (kinds[i] >= 0 && kinds[i] < cfg_slot[i].count)
            cfg_slot[i].index = kinds[i];
}

void menu_key_new_race(int key)
{
    if (menu_move_row(key, 0, NR_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
    } else if (row == NR_START) {
        if (widget_button_activated(&start_item, key))
            start_new_race();
    } else if (row == NR_TRACK)
        track_key(key);
    else if (row == NR_RECORD)
        widget_choice_key(&cfg_record, key);
    else if (row == NR_SKILL)
        widget_choice_key(&cfg_skill, key);
    else if (row == NR_MINUTES)
        widget_slider_key(&cfg_minutes, key);
    else if (row == NR_LAPS)
        widget_slider_key(&cfg_laps, key);
    else if (row >= NR_GATE && row <= NR_LAST)
        widget_choice_key(&cfg_slot[row - NR_GATE], key);
}

void menu_draw_time_trial(void)
{
    const float w = 41.99667f, split = 0.4f;
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Time Trial", &back_item, &c, &s);
    widget_translate(&c, 0, -WIDGET_PITCH);
    draw_start(&c, &s);
    widget_translate(&c, 0.33f, -2.375f);
    widget_draw_choice(&cfg_track, menu.row == TT_TRACK, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_slider(&cfg_ghost_fade_distance, menu.row == TT_GHOST, &c, &s, w, 0, split);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_choice(&cfg_time_trial_abort, menu.row == TT_ABORT, &c, &s, w, 0, split);
    widget_end();
}

void menu_key_time_trial(int key)
{
    if (menu_move_row(key, 0, TT_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
    } else if (row == TT_START) {
        if (widget_button_activated(&start_item, key)) {
            menu_leave_for_race();
            // No line-up is passed, recording is 0 whatever the New Race page says, and the lap
            // count is a fixed 1000.
            if (menu_hook.race_reset)
                menu_hook.race_reset(nullptr, 0, 0, 0, 1000, cfg_skill.index);
        }
    } else if (row == TT_TRACK)
        track_key(key);
    else if (row == TT_GHOST)
        widget_slider_key(&cfg_ghost_fade_distance, key);
    else if (row == TT_ABORT)
        widget_choice_key(&cfg_time_trial_abort, key);
}
