// The bike setup settings as the simulation's rider settings: every push of
// the player's setup into his rider starts from the settings as they are now.
#include "game/rules/setup.h"

#include "game/rules/cfg.h"
#include "sim/rider_controls.h"

// Copies the player's setup into the shared block rider_player_settings. Sliders go through a
// table pairing each target field with its source, while the choices are copied by their index.
// setup_apply_to_rider runs this copy first and then calls rider_apply_setup, so a change made
// since the last push is included. Calling this function alone updates the shared block without
// pushing anything to a rider.
void setup_fill_rider_settings(void)
{
    struct float_field {
        float *to;
        const setting_slider *from;
    };
    rider_settings &p = rider_player_settings;
    // Holds addresses only, so each slider's value is read when the loop below runs. A slider
    // without a row here leaves its field at whatever rider_player_settings held before.
    const float_field floats[] = {
        {&p.leveling, &setup_leveling},
        {&p.roll_damping, &setup_roll_damping},
        {&p.roll_limit_angle, &setup_roll_limit_angle},
        {&p.roll_limit_factor, &setup_roll_limit_factor},
        {&p.steering_damping, &setup_steering_damping},
        {&p.steering_strength, &setup_steering_strength},
        {&p.max_steering_force, &setup_max_steering_force},
        {&p.direct_steering, &setup_direct_steering},
        {&p.slow_damping_speed, &setup_slow_damping_speed},
        {&p.slow_damping_factor, &setup_slow_damping_factor},
        {&p.land_damping_falloff, &setup_land_damping_falloff},
        {&p.land_damping_factor, &setup_land_damping_factor},
        {&p.auto_clutch_rpms, &setup_auto_clutch_rpms},
        {&p.brake_torque, &setup_brake_torque},
        {&p.rear_brake_torque, &setup_rear_brake_torque},
        {&p.max_dab_speed, &setup_max_dab_speed},
        {&p.front_sprocket_adjustment, &setup_front_sprocket_adjustment},
        {&p.rear_sprocket_adjustment, &setup_rear_sprocket_adjustment},
        {&p.fork_compression_adjustment, &setup_fork_compression_adjustment},
        {&p.fork_rebound_adjustment, &setup_fork_rebound_adjustment},
        {&p.fork_spring_rate_adjustment, &setup_fork_spring_rate_adjustment},
        {&p.fork_preload_adjustment, &setup_fork_preload_adjustment},
        {&p.fork_oil_level_adjustment, &setup_fork_oil_level_adjustment},
        {&p.shock_compression_adjustment, &setup_shock_compression_adjustment},
        {&p.shock_rebound_adjustment, &setup_shock_rebound_adjustment},
        {&p.shock_spring_rate_adjustment, &setup_shock_spring_rate_adjustment},
        {&p.shock_preload_adjustment, &setup_shock_preload_adjustment},
        {&p.rider_yspring, &setup_rider_yspring},
        {&p.rider_zspring, &setup_rider_zspring},
        {&p.rider_ydamping, &setup_rider_ydamping},
        {&p.rider_zdamping, &setup_rider_zdamping},
        {&p.rider_mass_distribution, &setup_rider_mass_distribution},
    };
    for (const float_field &f : floats)
        *f.to = (float)f.from->value;
    // These take the position of the chosen entry, not its text, so reordering a choice's entries
    // changes the number the simulation receives.
    p.arcade = setup_arcade.index;
    p.front_brake_antilock = setup_front_brake.index;
    p.rear_brake_antilock = setup_rear_brake.index;
    p.stop_wheelies = setup_stop_wheelies.index;
    p.auto_shift = setup_auto_shift.index;
    p.auto_dab = setup_auto_dab.index;
}

void setup_apply_to_rider(rider *r)
{
    // Has to come before rider_apply_setup: the other way round, changes made since the previous
    // fill would be absent from rider_player_settings during the push.
    setup_fill_rider_settings();
    rider_apply_setup(r);
}
