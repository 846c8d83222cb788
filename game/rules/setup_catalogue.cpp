// The 49 bike setup settings with their defaults, the stability preset and
// the wiring of the skin lists into the skin choices.
#include "game/rules/setting_rows.h"
#include "game/rules/setup.h"

#include "game/rules/skin.h"

#include <math.h>

// Defines the setup settings with their defaults and ranges, and the code that changes several of
// them at once. setup_apply_stability overwrites the twelve advanced stability sliders with values
// interpolated from the preset table. The skin choices start with a single "default" entry until
// setup_skin_lists_build builds the real lists and wires them in. From then on setup_bike_changed
// has to follow a change of bike, because the graphics list depends on the model.
static const char *const no_yes[] = {"No", "Yes"};
// These names are also the values in setup files: setup_write writes the chosen name and reading
// selects by name. Respelling one makes lines saved with the old spelling unusable, while
// reordering them changes which entry the default indexes below select.
static const char *const brakes[] = {"Normal", "Antilock"};
static const char *const wheelie_modes[] = {"No", "Yes", "Front Only"};
static const char *const no_skins[] = {"default"}; // until the lists are built

// The buffers are writable and hold one byte more than the cap for the terminator. The default
// number already fills its cap of three characters.
static char name_buffer[SETUP_NAME_CAP + 1] = "Joe Motocross";
static char number_buffer[SETUP_NUMBER_CAP + 1] = "999";

// Spelled out because the count comes from SKIN_BIKE_MODELS and not from the sizeof in
// SETTING_CHOICE.
setting_choice setup_bike = {"Bike", skin_bike_model_names, SKIN_BIKE_MODELS, 0, SETTING_NO_RECT};
setting_text setup_name = {"Name", SETUP_NAME_CAP, name_buffer, 0, 1, SETTING_NO_RECT};
setting_text setup_number = {"Number", SETUP_NUMBER_CAP, number_buffer, 0, 0, SETTING_NO_RECT};
// The four skin choices share the one-entry list at first, so index 0 is valid before the skin
// lists exist. wire later replaces both the names and the count.
setting_choice setup_rider_texture = SETTING_CHOICE("Riding Gear", no_skins, 0);
setting_choice setup_head_texture = SETTING_CHOICE("Helmet", no_skins, 0);
setting_choice setup_bike_texture = SETTING_CHOICE("Bike Graphics", no_skins, 0);
setting_choice setup_wheel_texture = SETTING_CHOICE("Wheel Graphics", no_skins, 0);
// This default and the twelve below it equal the last column of the stability preset, so a fresh
// setup is the same as one where Stability 100 has been applied. Change a default and the preset
// together.
setting_slider setup_stability = SETTING_SLIDER("Stability", 100, 1, 0, 100);
setting_slider setup_leveling = SETTING_SLIDER("Leveling", 20, 1, 0, 100);
setting_slider setup_roll_damping = SETTING_SLIDER("Roll Damping", 80, 1, 0, 100);
setting_slider setup_roll_limit_angle = SETTING_SLIDER("Roll Limit Angle", 35, 1, 0, 180);
setting_slider setup_roll_limit_factor = SETTING_SLIDER("Roll Limit Factor", 32, 1, 0, 64);
setting_slider setup_steering_damping = SETTING_SLIDER("Steering Damping", 45, 1, 0, 100);
setting_slider setup_steering_strength = SETTING_SLIDER("Steering Strength", 75, 1, 0, 100);
setting_slider setup_max_steering_force = SETTING_SLIDER("Max Steering Force", 400, 5, 0, 1000);
setting_slider setup_direct_steering = SETTING_SLIDER("Direct Steering", 0, 0.125, 0, 1);
setting_slider setup_slow_damping_speed = SETTING_SLIDER("Slow Damping Speed", 40, 1, 0, 100);
setting_slider setup_slow_damping_factor = SETTING_SLIDER("Slow Damping Factor", 2, 0.25, 1, 10);
setting_slider setup_land_damping_falloff =
    SETTING_SLIDER("Landing Damping Falloff", 0.25, 0.0625, 0, 0.5);
setting_slider setup_land_damping_factor = SETTING_SLIDER("Landing Damping Factor", 2, 0.25, 1, 3);
setting_choice setup_arcade = SETTING_CHOICE("Arcade Physics", no_yes, 1);
// The last argument is an index into the name list: the front brake starts as Antilock and the
// rear as Normal.
setting_choice setup_front_brake = SETTING_CHOICE("Front Brake", brakes, 1);
setting_choice setup_rear_brake = SETTING_CHOICE("Rear Brake", brakes, 0);
setting_choice setup_stop_wheelies = SETTING_CHOICE("Stop Wheelies", wheelie_modes, 0);
setting_choice setup_auto_shift = SETTING_CHOICE("Automatic Shifting", no_yes, 1);
setting_choice setup_auto_dab = SETTING_CHOICE("Dab When Stopped", no_yes, 1);
setting_choice setup_sticky_dab = SETTING_CHOICE("Sticky Sit/Dab", no_yes, 0);
setting_choice setup_reverse_steering = SETTING_CHOICE("Reversed Steering", no_yes, 1);
setting_choice setup_lean_indicator = SETTING_CHOICE("Lean Indicator", no_yes, 1);
// The default is also the upper limit, so this slider can only be lowered from it. The same holds
// for the dab speed below.
setting_slider setup_auto_clutch_rpms = SETTING_SLIDER("Auto Clutch RPMs", 5000, 100, 0, 5000);
setting_slider setup_brake_torque = SETTING_SLIDER("Braking Torque (Front)", 250, 10, 0, 500);
setting_slider setup_rear_brake_torque = SETTING_SLIDER("Braking Torque (Rear)", 250, 10, 0, 500);
setting_slider setup_max_dab_speed = SETTING_SLIDER("Max Dab Speed (MPH)", 20, 1, 5, 20);
// The sprocket values are adjustments around zero, where zero means no change, so the range
// reaches equally far both ways.
setting_slider setup_front_sprocket_adjustment =
    SETTING_SLIDER("Countershaft Sprocket", 0, 1, -2, 2);
setting_slider setup_rear_sprocket_adjustment = SETTING_SLIDER("Rear Sprocket", 0, 1, -2, 2);
// The fork, shock and rider spring and damping sliders start at 50, the middle of their range,
// leaving equal room on both sides.
setting_slider setup_fork_compression_adjustment =
    SETTING_SLIDER("Fork Compression Damping", 50, 1, 0, 100);
setting_slider setup_fork_rebound_adjustment =
    SETTING_SLIDER("Fork Rebound Damping", 50, 1, 0, 100);
setting_slider setup_fork_spring_rate_adjustment =
    SETTING_SLIDER("Fork Spring Rate", 50, 1, 0, 100);
setting_slider setup_fork_preload_adjustment = SETTING_SLIDER("Fork Preload", 50, 1, 0, 100);
setting_slider setup_fork_oil_level_adjustment = SETTING_SLIDER("Fork Oil Level", 50, 1, 0, 100);
setting_slider setup_shock_compression_adjustment =
    SETTING_SLIDER("Shock Compression Damping", 50, 1, 0, 100);
setting_slider setup_shock_rebound_adjustment =
    SETTING_SLIDER("Shock Rebound Damping", 50, 1, 0, 100);
setting_slider setup_shock_spring_rate_adjustment =
    SETTING_SLIDER("Shock Spring Rate", 50, 1, 0, 100);
setting_slider setup_shock_preload_adjustment = SETTING_SLIDER("Shock Preload", 50, 1, 0, 100);
setting_slider setup_rider_yspring = SETTING_SLIDER("Rider Vertical Spring", 50, 1, 0, 100);
setting_slider setup_rider_ydamping = SETTING_SLIDER("Rider Vertical Damping", 50, 1, 0, 100);
setting_slider setup_rider_zspring = SETTING_SLIDER("Rider Forward Spring", 50, 1, 0, 100);
setting_slider setup_rider_zdamping = SETTING_SLIDER("Rider Forward Damping", 50, 1, 0, 100);
// The default is the lower limit, so the slider can only move up, to 0.5.
setting_slider setup_rider_mass_distribution =
    SETTING_SLIDER("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);

// --- stability preset ---

const float setup_stability_preset[SETUP_STABILITY_ROWS][SETUP_STABILITY_POINTS] = {
    {20, 20, 20, 20, 20, 20},                // Leveling
    {40, 50, 60, 70, 75, 80},                // Roll Damping
    {90, 45, 45, 40, 35, 35},                // Roll Limit Angle
    {0, 5, 10, 32, 32, 32},                  // Roll Limit Factor
    {45, 45, 45, 45, 45, 45},                // Steering Damping
    {75, 75, 75, 75, 75, 75},                // Steering Strength
    {400, 400, 400, 400, 400, 400},          // Max Steering Force
    {1, 1, 1, 1, 1, 0},                      // Direct Steering
    {40, 40, 40, 40, 40, 40},                // Slow Damping Speed
    {1, 1, 1.5f, 2, 2, 2},                   // Slow Damping Factor
    {0, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f}, // Landing Damping Falloff
    {1, 1.5f, 2, 2, 2, 2},                   // Landing Damping Factor
};

// Paired with setup_stability_preset by position alone: row r of the table is written to target r.
// Adding or moving a row in one without the other sends values to the wrong slider.
static setting_slider *const stability_targets[SETUP_STABILITY_ROWS] = {
    &setup_leveling,
    &setup_roll_damping,
    &setup_roll_limit_angle,
    &setup_roll_limit_factor,
    &setup_steering_damping,
    &setup_steering_strength,
    &setup_max_steering_force,
    &setup_direct_steering,
    &setup_slow_damping_speed,
    &setup_slow_damping_factor,
    &setup_land_damping_falloff,
    &setup_land_damping_factor,
};

// Rescales 0..100 to 0..5, so the whole part picks the column to the left and the fraction is the
// distance to the next. For 50, s is 2.5, i is 2 and t is 0.5: Roll Damping lands halfway between
// 60 and 70, at 65, and Roll Limit Factor between 10 and 32, at 21.
void setup_apply_stability(int stability)
{
    float s = (float)stability * 5.0f * 0.01f;
    s = s < 0.0f ? 0.0f : (s > 5.0f ? 5.0f : s);
    int i = (int)floorf(s);
    // Stops at 4 because the blend reads column i + 1 of six. At 100, i is 4 and t is 1, which
    // gives exactly the last column.
    i = i < 0 ? 0 : (i > 4 ? 4 : i);
    float t = s - (float)i;
    for (int r = 0; r < SETUP_STABILITY_ROWS; r++) {
        const float *row = setup_stability_preset[r];
        // Replaces whatever was set by hand. The result is not rounded to the slider's step: a
        // stability of 45 puts Roll Damping at about 62.5 although its step is 1.
        stability_targets[r]->value = (double)(row[i] + (row[i + 1] - row[i]) * t);
    }
}

// --- skin lists ---

static void wire(setting_choice *c, const skin_list *l)
{
    // The choice takes its names from the list, so it must be wired again after the list is
    // rebuilt.
    c->names = skin_list_names(l);
    c->count = skin_list_count(l);
    // An index past the end of a shorter list falls back to the first entry: 5 becomes 0 when
    // three names remain. An index still in range is kept, even if that position now holds another
    // name.
    if (c->index >= c->count)
        c->index = 0;
}

void setup_bike_changed(void)
{
    // The prefix comes from the bike currently selected, so setup_bike has to be set before this
    // runs.
    skin_list_build(&skin_bike.paths, &skin_bike.names,
                    skin_bike_prefix(cfg_choice_name(&setup_bike)));
    wire(&setup_bike_texture, &skin_bike);
    // wire would keep an index that still fits, but in another model's list it would point at
    // unrelated graphics.
    setup_bike_texture.index = 0;
}

// Rider, helmet and wheel lists do not depend on the bike, so they are built here and not in
// setup_bike_changed. Each list is built before it is wired, since wire reads its names and count.
void setup_skin_lists_build(void)
{
    skin_list_build(&skin_rider_body.paths, &skin_rider_body.names, "rider_body-");
    skin_list_build(&skin_rider_head.paths, &skin_rider_head.names, "rider_head-");
    skin_list_build(&skin_wheels.paths, &skin_wheels.names, "wheels-");
    wire(&setup_rider_texture, &skin_rider_body);
    wire(&setup_head_texture, &skin_rider_head);
    wire(&setup_wheel_texture, &skin_wheels);
    setup_bike_changed();
}
