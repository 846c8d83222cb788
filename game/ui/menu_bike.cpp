// Bike Setup, Suspension and Gearing, and Advanced Stability Setup. Changes
// reach the player's rider at once while the player is the viewed rider.
#include "game/ui/menu.h"

#include <GL/gl.h>
#include <math.h>
#include <stdio.h>

#include "base/font.h"
#include "game/rules/race.h"
#include "game/rules/setup.h"
#include "net/net.h"
#include "sim/bike.h"
#include "sim/rider_controls.h"

// Draws and handles three linked pages that edit the shared setup_ settings: the bike page and its
// suspension and stability sub-pages. Each key function offers the key to menu_move_row first,
// then acts on the control at menu.row. A changed setting goes into the setup record or straight
// to the rider from local_rider, depending on the row. Row numbers tie everything together: the
// enum, the control tables, the menu_rows_ lists and the draw functions must keep the same order.
#define L WIDGET_PITCH
#define WIDE MENU_LIST_WIDTH
#define HALF 20.333334f

// Rows of the bike page, top to bottom, with the back item as row 0. The key handler turns a row
// into a table index by subtracting the first row of its group, so a row added here needs its
// table entry at the same place.
enum {
    BS_SUSPENSION = 1,
    BS_STABILITY_PAGE,
    BS_BIKE,
    BS_NAME,
    BS_NUMBER,
    BS_GEAR,
    BS_HELMET,
    BS_BIKE_GFX,
    BS_WHEEL_GFX,
    BS_STABILITY,
    BS_CLUTCH,
    // Five sliders run from BS_STABILITY (10) to this row (14), matching the five entries of
    // bs_sliders; the choices then start at 15.
    BS_LAST_SLIDER = BS_CLUTCH + 3,
    BS_ARCADE,
    BS_FRONT_BRAKE,
    BS_REAR_BRAKE,
    BS_WHEELIES,
    BS_AUTO_SHIFT,
    BS_AUTO_DAB,
    BS_STICKY,
    BS_REVERSED,
    BS_LEAN,
    BS_LAST = BS_LEAN,
    SUSPENSION_ROWS = 16,
    STABILITY_ROWS = SETUP_STABILITY_ROWS,
};

static widget_item bs_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item bs_suspension = {"Suspension and Gearing", {-1, -1, -1, -1}};
static widget_item bs_stability = {"Advanced Stability Setup", {-1, -1, -1, -1}};
static widget_item sub_back = {"Back to Bike Setup Menu", {-1, -1, -1, -1}};

// Indexed by row - BS_GEAR, together with skin_titles, so both arrays must stay in the same order.
static setting_choice *const skin_rows[4] = {&setup_rider_texture, &setup_head_texture,
                                             &setup_bike_texture, &setup_wheel_texture};
static const char *const skin_titles[4] = {"Choose Riding Gear", "Choose Helmet",
                                           "Choose Bike Graphics", "Choose Wheel Graphics"};
static setting_slider *const bs_sliders[5] = {&setup_stability, &setup_auto_clutch_rpms,
                                              &setup_brake_torque, &setup_rear_brake_torque,
                                              &setup_max_dab_speed};
static setting_choice *const bs_choices[9] = {
    &setup_arcade,        &setup_front_brake,      &setup_rear_brake,
    &setup_stop_wheelies, &setup_auto_shift,       &setup_auto_dab,
    &setup_sticky_dab,    &setup_reverse_steering, &setup_lean_indicator};

// Entry i is row i + 1 of the suspension page. suspension_readout and the gaps in
// menu_draw_suspension go by fixed positions in this table, so reordering it means changing them
// too.
static setting_slider *const suspension[SUSPENSION_ROWS] = {
    &setup_fork_compression_adjustment,
    &setup_fork_rebound_adjustment,
    &setup_fork_spring_rate_adjustment,
    &setup_fork_preload_adjustment,
    &setup_fork_oil_level_adjustment,
    &setup_shock_compression_adjustment,
    &setup_shock_rebound_adjustment,
    &setup_shock_spring_rate_adjustment,
    &setup_shock_preload_adjustment,
    &setup_front_sprocket_adjustment,
    &setup_rear_sprocket_adjustment,
    &setup_rider_yspring,
    &setup_rider_ydamping,
    &setup_rider_zspring,
    &setup_rider_zdamping,
    &setup_rider_mass_distribution,
};

struct stability_row {
    setting_slider *slider;
    void (*set)(rider *r, float v);
    float scale; // the setter's unit per slider unit
};

// The roll limit angle is the one row with a scale other than 1: its slider is in degrees and the
// setter gets radians, so 45 is passed on as about 0.785.
static const stability_row stability[STABILITY_ROWS] = {
    {&setup_leveling, rider_set_leveling, 1},
    {&setup_roll_damping, rider_set_roll_damping, 1},
    {&setup_roll_limit_angle, rider_set_roll_limit_angle, (float)M_PI / 180.0f},
    {&setup_roll_limit_factor, rider_set_roll_limit_factor, 1},
    {&setup_steering_damping, rider_set_steering_damping, 1},
    {&setup_steering_strength, rider_set_steering_strength, 1},
    {&setup_max_steering_force, rider_set_max_steering_force, 1},
    {&setup_direct_steering, rider_set_direct_steering, 1},
    {&setup_slow_damping_speed, rider_set_slow_damping_speed, 1},
    {&setup_slow_damping_factor, rider_set_slow_damping_factor, 1},
    {&setup_land_damping_falloff, rider_set_land_damping_falloff, 1},
    {&setup_land_damping_factor, rider_set_land_damping_factor, 1},
};

// The player's rider while it is the viewed one, else null.
static rider *local_rider(void)
{
    // Looked up again for each change instead of being kept, since the viewed rider can be another
    // one by the next key.
    int local = 0;
    rider *r = race_viewed_rider(&local);
    return r && local ? r : nullptr;
}

static void apply_setup(void)
{
    // With no local rider in view, only the setup record is refreshed.
    if (rider *r = local_rider())
        setup_apply_to_rider(r);
    else
        setup_fill_rider_settings();
}

// Each list has room for its last row number plus one, and one more for the ending null: the bike
// page has rows 0 to 23 and so 25 places. They are static because the callers keep using the
// returned pointer.
static widget_rect *bs_rows[BS_LAST + 2];
static widget_rect *susp_rows[SUSPENSION_ROWS + 2];
static widget_rect *stab_rows[STABILITY_ROWS + 2];

widget_rect *const *menu_rows_bike_setup(void)
{
    // These six fill rows 0 to 5, and the loops below add 4, 5 and 9 more in enum order, ending at
    // BS_LAST.
    widget_rect *head[] = {&bs_back.rect,    &bs_suspension.rect, &bs_stability.rect,
                           &setup_bike.rect, &setup_name.rect,    &setup_number.rect};
    int n = 0;
    for (widget_rect *r : head)
        bs_rows[n++] = r;
    for (setting_choice *c : skin_rows)
        bs_rows[n++] = &c->rect;
    for (setting_slider *s : bs_sliders)
        bs_rows[n++] = &s->rect;
    for (setting_choice *c : bs_choices)
        bs_rows[n++] = &c->rect;
    bs_rows[n] = nullptr;
    return bs_rows;
}

widget_rect *const *menu_rows_suspension(void)
{
    // The back item takes row 0, which is why the key handler uses menu.row - 1 as the table
    // index.
    susp_rows[0] = &sub_back.rect;
    for (int i = 0; i < SUSPENSION_ROWS; i++)
        susp_rows[1 + i] = &suspension[i]->rect;
    susp_rows[SUSPENSION_ROWS + 1] = nullptr;
    return susp_rows;
}

widget_rect *const *menu_rows_stability(void)
{
    stab_rows[0] = &sub_back.rect;
    for (int i = 0; i < STABILITY_ROWS; i++)
        stab_rows[1 + i] = &stability[i].slider->rect;
    stab_rows[STABILITY_ROWS + 1] = nullptr;
    return stab_rows;
}

void menu_draw_bike_setup(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Bike Setup", &bs_back, &c, &s);
    widget_translate(&c, 0, -L);
    widget_draw_item(&bs_suspension, menu.row == BS_SUSPENSION, &c, &s, WIDGET_WIDTH, 0);
    widget_translate(&c, 0, -L);
    widget_draw_item(&bs_stability, menu.row == BS_STABILITY_PAGE, &c, &s, WIDGET_WIDTH, 0);
    // Starts a right-hand column beside the sub-page buttons: moving up by one pitch less 0.5 puts
    // the bike choice half a unit below the suspension button.
    widget_translate(&c, 21.993334f, L - 0.5f);
    widget_draw_choice(&setup_bike, menu.row == BS_BIKE, &c, &s, HALF, 0, 0.33f);
    widget_translate(&c, 0, -L);
    widget_draw_textfield(&setup_name, menu.row == BS_NAME, &c, &s, HALF, 0, 0.33f);
    widget_translate(&c, 0, -L);
    widget_draw_textfield(&setup_number, menu.row == BS_NUMBER, &c, &s, HALF, 0, 0.33f);
    // Undoes the move to the right except for 0.33, so the wide rows below start slightly in from
    // the buttons.
    widget_translate(&c, 0.33f - 21.993334f, -0.5f);
    for (int i = 0; i < 4; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_choice(skin_rows[i], menu.row == BS_GEAR + i, &c, &s, WIDE, 0, 0.33f);
    }
    widget_translate(&c, 0, -0.5f);
    for (int i = 0; i < 5; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_slider(bs_sliders[i], menu.row == BS_STABILITY + i, &c, &s, WIDE, 0, 0.5f);
    }
    widget_translate(&c, 0, -0.5f);
    // Remembers where the choices begin, so the second column can start at the same height.
    widget_cursor column = c;
    for (int i = 0; i < 5; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_choice(bs_choices[i], menu.row == BS_ARCADE + i, &c, &s, HALF, 0, 0.67f);
    }
    // widget_translate takes an offset, so the target is given as a difference from the current
    // place; this climbs back over the five rows just drawn. The shift of 21.663334 plus the HALF
    // width of 20.333334 comes to the WIDE width, which lines up the right edges.
    widget_translate(&c, column.x + 21.663334f - c.x, column.y - c.y);
    for (int i = 5; i < 9; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_choice(bs_choices[i], menu.row == BS_ARCADE + i, &c, &s, HALF, 0, 0.67f);
    }
    widget_end();
}

static int opens_chooser(int key, const widget_rect *r)
{
    // A cursor_left press counts only with the pointer inside the row. Anything refused here is
    // left to the caller, which passes it to widget_choice_key.
    return (key != 0 && (key == widget_keys.enter || key == widget_keys.keypad_enter ||
                         key == WIDGET_KEY_SPACE)) ||
           (key == widget_keys.cursor_left && widget_mouse_inside(r));
}

void menu_chooser_set_bike(int index)
{
    // Choosing the current bike again must stop here, or the bike graphics selection would go back
    // to its default.
    if (index == setup_bike.index || index < 0 || index >= setup_bike.count)
        return;
    // Stored first, because setup_bike_changed takes no argument and has to work from the choice
    // as it stands.
    setup_bike.index = index;
    setup_bike_changed();
    net_note_rider_info_change();
}

// The assists the rider reads outside the setup record.
static void apply_choice(int row)
{
    rider *r = local_rider();
    if (!r)
        return;
    // Maps the choice's index to the rider's mode: entries 0, 1 and 2 become 0, 3 and 2. The
    // remainder at the call keeps the index inside the table.
    static const int wheelie_modes[3] = {0, 3, 2};
    switch (row) {
    // When arcade is forbidden the rider gets 0, while the player's own choice stays as set.
    case BS_ARCADE: rider_set_arcade(r, rider_arcade_forbidden ? 0 : setup_arcade.index); break;
    case BS_FRONT_BRAKE: rider_set_front_antilock(r, setup_front_brake.index); break;
    case BS_REAR_BRAKE: rider_set_rear_antilock(r, setup_rear_brake.index); break;
    case BS_WHEELIES:
        rider_set_stop_wheelies(r, wheelie_modes[setup_stop_wheelies.index % 3]);
        break;
    case BS_AUTO_SHIFT: rider_set_auto_shift(r, setup_auto_shift.index); break;
    case BS_AUTO_DAB: rider_set_auto_dab(r, setup_auto_dab.index); break;
    // The sticky dab, reverse steering and lean indicator rows have no setter here; for them the
    // caller's setup_fill_rider_settings is the whole update.
    default: break;
    }
}

static void stability_key(int key)
{
    // Taken before the slider sees it, as a shortcut from this row to the advanced page.
    if (key == '*') {
        menu_open(MENU_STABILITY);
        return;
    }
    int before = (int)setup_stability.value;
    if (!widget_slider_key(&setup_stability, key))
        return;
    // Compares whole levels: going from 2.4 to 2.9 stays at level 2 and skips the call, while
    // reaching 3 makes it with 3.
    if ((int)setup_stability.value != before)
        setup_apply_stability((int)setup_stability.value);
    // Comes last so the rider receives the setup as it is after any change of level. It runs for
    // each key the slider used, even within one level.
    apply_setup();
}

void menu_key_bike_setup(int key)
{
    if (menu_move_row(key, 0, BS_LAST))
        return;
    int row = menu.row;
    if (row == 0 || row == BS_SUSPENSION || row == BS_STABILITY_PAGE) {
        static const int targets[3] = {MENU_MAIN, MENU_SUSPENSION, MENU_STABILITY};
        widget_item *items[3] = {&bs_back, &bs_suspension, &bs_stability};
        if (widget_button_activated(items[row], key))
            menu_open(targets[row]);
    } else if (row == BS_BIKE) {
        if (opens_chooser(key, &setup_bike.rect))
            menu_chooser_open("Choose Bike", &setup_bike, menu_chooser_set_bike);
        else {
            // widget_choice_key can use a key without moving the index, so the old index is
            // compared too. This keeps the same rule as menu_chooser_set_bike: no change, no
            // rebuild.
            int before = setup_bike.index;
            if (widget_choice_key(&setup_bike, key) && setup_bike.index != before) {
                setup_bike_changed();
                net_note_rider_info_change();
            }
        }
    } else if (row == BS_NAME || row == BS_NUMBER) {
        widget_textfield_key(row == BS_NAME ? &setup_name : &setup_number, key);
        net_note_rider_info_change();
    } else if (row >= BS_GEAR && row <= BS_WHEEL_GFX) {
        int i = row - BS_GEAR;
        net_note_rider_info_change();
        if (opens_chooser(key, &skin_rows[i]->rect))
            menu_chooser_open(skin_titles[i], skin_rows[i], menu_chooser_set_choice);
        else
            widget_choice_key(skin_rows[i], key);
    } else if (row == BS_STABILITY) {
        // Has its own handler because a new level also calls setup_apply_stability, which the
        // plain sliders below do not need.
        stability_key(key);
    } else if (row > BS_STABILITY && row <= BS_LAST_SLIDER) {
        if (widget_slider_key(bs_sliders[row - BS_STABILITY], key))
            apply_setup();
    } else if (row >= BS_ARCADE && row <= BS_LAST) {
        if (widget_choice_key(bs_choices[row - BS_ARCADE], key)) {
            // The record is refreshed for each choice row, then apply_choice passes on just the
            // one that changed instead of the full setup.
            setup_fill_rider_settings();
            apply_choice(row);
        }
    }
}

// The physical value a suspension slider stands for on the chosen bike.
static int suspension_readout(int i, const bike_info *b, char *out, int cap)
{
    // The cases are indexes into the suspension table. Spring, preload and oil sliders are
    // percentages, so 10 is passed as 0.1, while sprocket sliders are teeth added to the bike's
    // own count: 13 with a slider at 1 reads "14.00 teeth". Returning 0 means the row has no
    // readout.
    float v = (float)suspension[i]->value;
    switch (i) {
    case 2: return snprintf(out, cap, "%.3f kg/mm", bike_info_fork_spring_rate(b, v * 0.01f));
    case 3: return snprintf(out, cap, "%.2f mm", bike_info_fork_preload(b, v * 0.01f));
    case 4: return snprintf(out, cap, "%.2f mm", bike_info_fork_oil_level(b, v * 0.01f));
    case 7: return snprintf(out, cap, "%.2f kg/mm", bike_info_shock_spring_rate(b, v * 0.01f));
    case 8: return snprintf(out, cap, "%.2f mm", bike_info_shock_preload(b, v * 0.01f));
    case 9: return snprintf(out, cap, "%.2f teeth", bike_info_front_sprocket(b) + v);
    case 10: return snprintf(out, cap, "%.2f teeth", bike_info_rear_sprocket(b) + v);
    default: return 0;
    }
}

void menu_draw_suspension(void)
{
    widget_cursor c;
    widget_scale s;
    // A null result, for a bike that is not found, leaves the sliders usable but without their
    // physical values.
    const bike_info *b = bike_info_lookup(cfg_choice_name(&setup_bike));
    menu_page_begin("Suspension and Gearing", &sub_back, &c, &s);
    widget_translate(&c, 0, -1.5f);
    for (int i = 0; i < SUSPENSION_ROWS; i++) {
        int row = 1 + i;
        // Half a unit of extra space opens each group after the fork: shock at row 6, sprockets at
        // 10, the rider's y pair at 12, z pair at 14, and mass distribution at 16.
        float gap = (row == 6 || row == 10 || row == 12 || row == 14 || row == 16) ? 0.5f : 0.0f;
        widget_translate(&c, 0, -(L + gap));
        widget_draw_slider(suspension[i], menu.row == row, &c, &s, WIDE, 0, 0.5f);
        char text[64];
        // Drawn after the slider so that it lies on top; 20.998335 is half of WIDE, which centres
        // it on the row.
        if (b && suspension_readout(i, b, text, sizeof text) > 0)
            text_draw_centred(0.5f, 0.5f, 0.5f, 0.8f, 20.998335f, WIDE, text);
    }
    widget_end();
}

void menu_key_suspension(int key)
{
    if (menu_move_row(key, 0, SUSPENSION_ROWS))
        return;
    if (menu.row == 0) {
        if (widget_button_activated(&sub_back, key))
            menu_open(MENU_BIKE_SETUP);
    } else if (widget_slider_key(suspension[menu.row - 1], key))
        apply_setup();
}

void menu_draw_stability(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Advanced Stability Setup", &sub_back, &c, &s);
    widget_translate(&c, 0, -1.5f);
    for (int i = 0; i < STABILITY_ROWS; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_slider(stability[i].slider, menu.row == 1 + i, &c, &s, WIDE, 0, 0.5f);
    }
    widget_end();
}

void menu_key_stability(int key)
{
    if (menu_move_row(key, 0, STABILITY_ROWS))
        return;
    if (menu.row == 0) {
        if (widget_button_activated(&sub_back, key))
            menu_open(MENU_BIKE_SETUP);
        return;
    }
    // Row 0 has already returned, so the index runs from 0 to STABILITY_ROWS - 1.
    const stability_row &r = stability[menu.row - 1];
    if (!widget_slider_key(r.slider, key))
        return;
    // Done with or without a rider in view, so the record has the new value either way; a local
    // rider then gets this one setting through its own setter, in that setter's unit.
    setup_fill_rider_settings();
    if (rider *rd = local_rider())
        r.set(rd, (float)r.slider->value * r.scale);
}
