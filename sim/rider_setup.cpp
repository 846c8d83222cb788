// Setup, option and suspension setters, and pushing the player's settings
// into a rider.
#include <math.h>

#include "base/mathlib.h"
#include "sim/rider_controls.h"

// Turns the player's settings into values on one rider: rider_apply_setup reads
// rider_player_settings, converts angles and slider positions, and hands each result to a setter.
// The setters clamp, mask or refuse what they get, then write the rider's setup, options,
// suspension, final drive or body masses for the physics step to use. The sprocket, fork and shock
// setters start from the stock figures in r->bike, so the bike has to be filled in first, and
// repeated calls do not build up. The mass setter also needs the frame and torso bodies to exist.
rider_settings rider_player_settings;
// While nonzero, rider_apply_setup switches arcade steering off whatever the player chose; a
// direct call of rider_set_arcade does not look at it.
int rider_arcade_forbidden;

namespace {

void set_option(rider *r, int bit, int on)
{
    // Just the lowest bit of on counts, so 1 and 3 set the option while 0 and 2 clear it.
    if (on & 1)
        r->rider_options |= (uint8_t)bit;
    else
        r->rider_options &= (uint8_t)~bit;
}

// Clamps s to 0..1 and maps it onto lo..hi, so a slider cannot leave the bike's own range: lo 4,
// hi 8 and s 0.25 give 5.
float in_range(float lo, float hi, float s) { return lo + m_clampf_nan_hi(s, 0, 1) * (hi - lo); }

} // namespace

// Each use defines a setter that clamps into lo..hi before storing. The step code relies on some
// of these bounds: the lower bound of 7 on max_dab_speed, for one, keeps the division by that
// limit in auto_dab_step away from zero.
#define SETUP_SETTER(name, field, lo, hi) \
    void name(rider *r, float v) { r->setup.field = m_clampf_nan_hi(v, lo, hi); }

SETUP_SETTER(rider_set_roll_damping, roll_damping, 0, 200)
SETUP_SETTER(rider_set_leveling, leveling, 0, 200)
SETUP_SETTER(rider_set_roll_limit_factor, roll_limit_factor, 0, 64)
SETUP_SETTER(rider_set_roll_limit_angle, roll_limit_angle, 0, (float)M_PI)
SETUP_SETTER(rider_set_steering_damping, steering_damping, 0, 100)
SETUP_SETTER(rider_set_steering_strength, steering_strength, 0, 200)
SETUP_SETTER(rider_set_max_steering_force, max_steering_force, 0, 1000)
SETUP_SETTER(rider_set_direct_steering, direct_steering, 0, 1)
SETUP_SETTER(rider_set_slow_damping_speed, slow_damping_speed, 0, 100)
SETUP_SETTER(rider_set_slow_damping_factor, slow_damping_factor, 1, 10)
SETUP_SETTER(rider_set_land_damping_falloff, land_damping_falloff, 0, 1)
SETUP_SETTER(rider_set_land_damping_factor, land_damping_factor, 1, 3)
SETUP_SETTER(rider_set_auto_clutch_rpms, auto_clutch_rpms, 0, 5000)
SETUP_SETTER(rider_set_brake_torque, brake_torque, 0, 500)
SETUP_SETTER(rider_set_rear_brake_torque, rear_brake_torque, 0, 500)
SETUP_SETTER(rider_set_max_dab_speed, max_dab_speed, 7, RIDER_DAB_SPEED + 15)

void rider_set_stop_wheelies(rider *r, int mode)
{
    // The mode sits in bits 1 and 2 (mask 6), so mode 3 is stored as 6 and mode 2 as 4; the other
    // option bits stay as they were.
    r->rider_options = (uint8_t)((r->rider_options & ~6) | ((mode & 3) << 1));
}
void rider_set_front_antilock(rider *r, int on) { set_option(r, RIDER_OPT_FRONT_ANTILOCK, on); }
void rider_set_rear_antilock(rider *r, int on) { set_option(r, RIDER_OPT_REAR_ANTILOCK, on); }
void rider_set_auto_shift(rider *r, int on) { set_option(r, RIDER_OPT_AUTO_SHIFT, on); }
void rider_set_auto_dab(rider *r, int on) { set_option(r, RIDER_OPT_AUTO_DAB, on); }
void rider_set_arcade(rider *r, int on) { set_option(r, RIDER_OPT_ARCADE, on); }

void rider_set_sprockets(rider *r, float front_adjust, float rear_adjust)
{
    // Both sprockets are held to at least 3 teeth, which also keeps the division below from
    // meeting zero. A 50 tooth rear with an adjustment of 1 over a 12 tooth front gives 51 / 12 =
    // 4.25.
    float rear = fmaxf(3, r->bike.rear_sprocket + rear_adjust);
    float front = fmaxf(3, r->bike.front_sprocket + front_adjust);
    r->final_drive = rear / front;
}

void rider_set_fork(rider *r, float compression, float rebound, float spring, float preload,
                    float oil_level)
{
    // The two dampings are multiples of the stock figures, from 0 to 2 with 1 meaning stock, while
    // spring, preload and oil level are positions from 0 to 1 between the bike's minimum and
    // maximum.
    const bike_info *b = &r->bike;
    rider_suspension *s = &r->suspension;
    s->fork_compression = b->fork_compression * m_clampf_nan_hi(compression, 0, 2);
    s->fork_rebound = b->fork_rebound * m_clampf_nan_hi(rebound, 0, 2);
    s->fork_spring = in_range(b->fork_spring_min, b->fork_spring_max, spring);
    s->fork_preload = in_range(b->fork_preload_min, b->fork_preload_max, preload);
    s->fork_oil_level = in_range(b->fork_oil_min, b->fork_oil_max, oil_level);
}

void rider_set_shock(rider *r, float compression, float rebound, float spring, float preload)
{
    const bike_info *b = &r->bike;
    rider_suspension *s = &r->suspension;
    s->shock_compression = b->shock_compression * m_clampf_nan_hi(compression, 0, 2);
    s->shock_rebound = b->shock_rebound * m_clampf_nan_hi(rebound, 0, 2);
    s->shock_spring = in_range(b->shock_spring_min, b->shock_spring_max, spring);
    s->shock_preload = in_range(b->shock_preload_min, b->shock_preload_max, preload);
}

void rider_set_rider_springs(rider *r, float vertical, float forward)
{
    r->suspension.rider_vertical_spring = m_clampf_nan_hi(vertical, 0, 1);
    r->suspension.rider_forward_spring = m_clampf_nan_hi(forward, 0, 1);
}

void rider_set_rider_damping(rider *r, float vertical, float forward)
{
    r->suspension.rider_vertical_damping = m_clampf_nan_hi(vertical, 0, 1);
    r->suspension.rider_forward_damping = m_clampf_nan_hi(forward, 0, 1);
}

void rider_set_mass_distribution(rider *r, float x)
{
    // A share outside (0, 1] would give a body no or negative mass, which
    // the physics library aborts on: such a value keeps the old masses.
    if (!(x > 0 && x <= 1))
        return;
    // The rider's mass is split between two bodies and the total stays the same: with a rider mass
    // of 80 and x 0.75 the torso gets 60 and the frame its own mass plus 20.
    const bike_info *b = &r->bike;
    dMass m;
    dMassSetBoxTotal(&m, (1 - x) * b->rider_mass + b->frame_mass, b->frame_size[0],
                     b->frame_size[1], b->frame_size[2]);
    dBodySetMass(r->rider_bodies[RIDER_FRAME], &m);
    dMassSetSphereTotal(&m, x * b->rider_mass, 1);
    dBodySetMass(r->rider_bodies[RIDER_TORSO], &m);
}

namespace {

// The 0..100 damping sliders give factors 0.5..2 with 50 giving 1.
float damping_factor(float slider) { return exp2f(slider * 0.02f - 1); }

} // namespace

void rider_apply_setup(rider *r)
{
    const rider_settings *s = &rider_player_settings;
    // Maps the setting's choices 0, 1 and 2 to the two-bit modes 0, 3 and 2.
    static const int stop_wheelies_modes[3] = {0, 3, 2};
    rider_set_leveling(r, s->leveling);
    rider_set_roll_damping(r, s->roll_damping);
    rider_set_roll_limit_angle(r, s->roll_limit_angle * (float)M_PI / 180);
    rider_set_roll_limit_factor(r, s->roll_limit_factor);
    rider_set_steering_damping(r, s->steering_damping);
    rider_set_steering_strength(r, s->steering_strength);
    rider_set_max_steering_force(r, s->max_steering_force);

    rider_set_arcade(r, rider_arcade_forbidden ? 0 : s->arcade);
    rider_set_front_antilock(r, s->front_brake_antilock);
    rider_set_rear_antilock(r, s->rear_brake_antilock);
    // Checked before it indexes the table; a choice outside 0..2 falls back to mode 0.
    int choice = s->stop_wheelies >= 0 && s->stop_wheelies < 3 ? s->stop_wheelies : 0;
    rider_set_stop_wheelies(r, stop_wheelies_modes[choice]);
    rider_set_auto_shift(r, s->auto_shift);
    rider_set_auto_dab(r, s->auto_dab);

    rider_set_direct_steering(r, s->direct_steering);
    rider_set_slow_damping_speed(r, s->slow_damping_speed);
    rider_set_slow_damping_factor(r, s->slow_damping_factor);
    rider_set_land_damping_falloff(r, s->land_damping_falloff);
    rider_set_land_damping_factor(r, s->land_damping_factor);
    rider_set_auto_clutch_rpms(r, s->auto_clutch_rpms);
    rider_set_brake_torque(r, s->brake_torque);
    rider_set_rear_brake_torque(r, s->rear_brake_torque);
    // Scaled by 22/15 before the setter clamps it, so a setting of 15 arrives as 22.
    rider_set_max_dab_speed(r, s->max_dab_speed * 22 / 15);

    rider_set_sprockets(r, s->front_sprocket_adjustment, s->rear_sprocket_adjustment);
    // Damping sliders go through damping_factor, whose 0.5..2 fits the setter's clamp, so a slider
    // beyond 100 gains nothing. The other sliders are percentages turned into 0..1.
    rider_set_fork(r, damping_factor(s->fork_compression_adjustment),
                   damping_factor(s->fork_rebound_adjustment),
                   s->fork_spring_rate_adjustment * 0.01f, s->fork_preload_adjustment * 0.01f,
                   s->fork_oil_level_adjustment * 0.01f);
    rider_set_shock(r, damping_factor(s->shock_compression_adjustment),
                    damping_factor(s->shock_rebound_adjustment),
                    s->shock_spring_rate_adjustment * 0.01f, s->shock_preload_adjustment * 0.01f);
    rider_set_rider_springs(r, s->rider_yspring * 0.01f, s->rider_zspring * 0.01f);
    rider_set_rider_damping(r, s->rider_ydamping * 0.01f, s->rider_zdamping * 0.01f);
    rider_set_mass_distribution(r, s->rider_mass_distribution);
}
