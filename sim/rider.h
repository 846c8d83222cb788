// Rider record: one simulated rider and his bike.
//
// A rider holds a private copy of one bike table row, seven ODE bodies
// joined by six joints, the two wheels' ground records, the controls, the
// engine and gearbox state, the suspension and stability setup, timing, auto
// pilot, crash and free-feet state, and the graphics and collision resources
// that draw and collide him. The body, joint and feedback orders are fixed:
// the packed state and the drawing index them. Units: feet, slugs, seconds,
// radians; world y is up and the bike faces -z at rest. The crash timer is
// positive exactly while the rider has fallen off (the torso is then
// detached from the frame).
#pragma once

#include <ode/ode.h>
#include <stdint.h>

#include "base/util_array.h"
#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/shape.h"

struct mesh;

enum rider_body_index {
    RIDER_FRAME,
    RIDER_FRONT_WHEEL,
    RIDER_REAR_WHEEL,
    RIDER_STEERING,
    RIDER_FORK_LOWER,
    RIDER_SWINGARM,
    RIDER_TORSO,
    RIDER_BODY_COUNT
};

enum rider_joint_index {
    RIDER_FRONT_AXLE,
    RIDER_REAR_AXLE,
    RIDER_STEERING_HEAD,
    RIDER_FORK_SLIDER,
    RIDER_SWINGARM_PIVOT,
    RIDER_MOUNT,
    RIDER_JOINT_COUNT
};

// rider_options bits.
enum {
    RIDER_OPT_KEEP_STEERING = 1, // keep the steering term with the front wheel up
    RIDER_OPT_WHEELIE_CUT = 2,   // stop_wheelies: cut drive in a wheelie
    RIDER_OPT_STOPPIE_CUT = 4,   // stop_wheelies: release the front brake, rear up
    RIDER_OPT_FRONT_ANTILOCK = 8,
    RIDER_OPT_REAR_ANTILOCK = 16,
    RIDER_OPT_AUTO_SHIFT = 32,
    RIDER_OPT_AUTO_DAB = 64,
    RIDER_OPT_ARCADE = 128,
};

enum {
    RIDER_CRASH_TICKS = 512,
    RIDER_NUMBER_TEXT = 8,       // 7 characters and a zero
    RIDER_PLATE_SIZE = 128,      // number plate texture side (pixels)
    RIDER_LINE_SAMPLE_SIZE = 20, // bytes of one auto-pilot line sample (5 floats)
};

#define RIDER_STEP (1.0f / 128.0f) // seconds per tick
#define RIDER_DAB_SPEED 15.0f      // ft/s
#define RIDER_SLOW_SPEED 5.0f      // ft/s

struct rider_controls {
    float throttle; // 0..1
    float clutch;   // 0..1, 1 = fully engaged
    float front_brake, rear_brake;
    float steer;     // -1..1
    float dab;       // foot-down request 0..1
    float dab_blend; // how far the foot-down pose is blended in
    float back_up;   // 0..1
    float lean;      // -1..1, forward/backward
    int gear;        // 0..5, 0 = first
};

struct rider_suspension {
    float fork_compression, fork_rebound;
    float fork_spring, fork_preload, fork_oil_level;
    float shock_compression, shock_rebound;
    float shock_spring, shock_preload;
    float rider_vertical_spring, rider_vertical_damping;
    float rider_forward_spring, rider_forward_damping;
};

struct rider_setup {
    float roll_damping, leveling, roll_limit_factor, roll_limit_angle;
    float steering_damping, steering_strength, max_steering_force, direct_steering;
    float slow_damping_speed, slow_damping_factor;
    float land_damping_falloff, land_damping_factor;
    float auto_clutch_rpms, brake_torque, rear_brake_torque, max_dab_speed;
};

struct rider_assets {
    mesh *frame_model;
    shape *frame_shape;
    unsigned int bike_texture, bike_normal_map, bike_specular_map;
    mesh *fork_upper_model;
    shape *fork_upper_shape; // the steering body's
    mesh *fork_lower_model;
    shape *fork_lower_shape;
    mesh *swingarm_model;
    shape *swingarm_shape;
    mesh *front_wheel_model;
    shape *front_wheel_shape;
    mesh *rear_wheel_model;
    shape *rear_wheel_shape;
    unsigned int wheels_texture, wheels_normal_map, wheels_specular_map;
    mesh *head_model, *body_model, *body_fp_model;
    shape *rider_shape; // the torso's
    unsigned int head_texture, head_normal_map, head_specular_map;
    unsigned int body_texture, body_normal_map, body_specular_map;
    mesh *side_plates_model, *front_plate_model, *rider_plate_model;
    unsigned int number_plate_texture;
    char number_text[RIDER_NUMBER_TEXT];
    uint8_t plate_background[3], plate_digits[3];
};

struct rider_free_foot {
    float pos[3];
    float vel[3];
};

struct rider {
    bike_info bike; // copy of the row; never written
    dBodyID rider_bodies[RIDER_BODY_COUNT];
    dJointID rider_joints[RIDER_JOINT_COUNT];
    dJointFeedback rider_feedback[RIDER_JOINT_COUNT];
    wheel_contact front_contact, rear_contact;
    rider_controls controls;
    int last_shift_input; // -1, 0, +1
    float drive_angle;    // -pi..pi
    float engine_speed;   // rad/s
    float engine_inertia;
    float final_drive; // rear teeth / front teeth
    rider_suspension suspension;
    int gates_passed;
    growable_array gate_ticks;         // int
    growable_array sample_buffers[2];  // line samples, by segment parity
    int recording_flags;               // bit b: buffer b spoiled
    growable_array followed_recording; // line samples
    int next_segment;
    int horizon_index;
    int tick_of_last_progress;
    int pilot_state;       // AP_PILOT_FOLLOWING 0, AP_PILOT_STUCK 3 counting down
    int personality_index; // 0 = not a robot
    int start_phase;       // the auto pilot's start, AP_START_NOT_DRAWN 0 after a reset
    float start_reaction;  // s: when that start phase ends
    float pilot_timer;
    int pilot_tick_stamp; // -999999 after a reset
    int followed_ids[4];
    float total_mass; // slugs
    rider_setup setup;
    rider_assets assets;
    int slot_index;
    int last_rider_hit_tick; // -1 = none
    int run_spoiled;         // 0 clean, 1 spoiled, 2 charged
    float land_damping;      // 1 after a reset
    int crash_timer;         // 0 riding, 512 at a fall
    rider_free_foot free_feet[2];
    float torso_velocity_ring[4][3]; // by tick & 3
    int finished;
    float rider_contact_timer;
    // Rider contacts are skipped for this rider before this tick (0 none):
    // two bikes locked together are let slide apart.
    int contacts_off_until_tick;
    float placed_positions[RIDER_BODY_COUNT][3];
    float saved_velocities[2][RIDER_BODY_COUNT][3]; // linear, then angular
    uint8_t rider_options;
    float last_good_frame[3]; // last finite frame position
};

// --- create and free ---
// A new rider on the bike of that name (falling back to a class row and
// printing so when the name is no key), in the rest pose. Skins may be null.
// Never fails; missing models and textures leave their handles empty.
rider *rider_create(const char *bike_name, int slot, const char *number_text, const char *body_skin,
                    const char *head_skin, const char *bike_skin, const char *wheels_skin);
// Destroys the bodies and joints and frees everything the rider owns.
void rider_free(rider *r);
// Fills the setup, suspension and option defaults.
void rider_default_setup(rider *r);
// The table row rider_create rides for name: the exact key, else the first
// "125" row for names holding "125", else the first "250f" row, else row 0.
const bike_info *rider_choose_bike(const char *name);

// --- graphics resources ---
// name up to its extension, the skin's variant (first hyphen up to the second
// of its file part) and extension, as a new heap string; null when name has
// no extension or the skin no variant.
char *rider_model_variant_name(const char *name, const char *skin, const char *extension);
// The model of a part for a skin (its variant only, when it names one), or
// null, with a warning when warn_missing is set.
mesh *rider_load_part_model(const char *name, const char *skin, int warn_missing);
// The first of skin's (then alternative's) "_norm" ".seq", ".png", ".ppm"
// maps that loads, or 0; 0 also when shading is too low for them.
unsigned int rider_load_normal_map(const char *skin, const char *alternative);
// As rider_load_normal_map with "_spec" maps.
unsigned int rider_load_specular_map(const char *skin, const char *alternative);

// --- whole-bike operations ---
// Sets the wheel body's mass: a hub sphere plus 16 rim spheres.
void bike_wheel_mass(dBodyID body, const bike_wheel_info *w);
// Rest pose at the origin, cleared race state, torso mounted again.
void rider_reset_pose(rider *r);
void rider_translate(rider *r, float dx, float dy, float dz);
// Sets every body's rotation to the axis-angle turn and turns its position
// about the world origin (meant right after rider_reset_pose).
void rider_rotate(rider *r, float ax, float ay, float az, float angle);
void rider_disable_bodies(rider *r);
void rider_enable_bodies(rider *r);
void rider_save_velocities(rider *r);
void rider_restore_velocities(rider *r);
// Places every body at its placed position plus n ticks of the frame's
// velocity, lifted over the ground under the rear wheel.
void rider_extrapolate(rider *r, int n);
// 1 when every body's position, rotation and velocities are finite.
int rider_state_finite(const rider *r);

// --- per tick ---
// All ground contacts of the rider for this tick; 1 when anything of the bike
// or rider touches the ground.
int rider_collide_terrain(rider *r, const terrain *t);
// The wheels' grip factor: 1, or in arcade mode less the more the bike leans
// (0.625 from a lean of 45 degrees).
float rider_arcade_friction_scale(const rider *r);
// The rider's wheels and part shapes against one placed foreign shape (body
// may be null for a statue); hit bits 1 frame, 2 front wheel, 4 rear wheel,
// 8 steering, 0x10 fork lower, 0x20 swingarm, 0x40 rider.
int rider_parts_vs_shape(rider *r, shape *s, dBodyID body, const float pos[3], const float rot[9],
                         int direct_spring, int skip_front);
// The rider's parts against a statue's shape; a hard hit of the torso
// starts a crash. Returns the hit bits.
int rider_collide_shape(rider *r, shape *s, dBodyID body, const float pos[3], const float rot[9]);
// All contacts between two riders this tick; returns the hit bits of b's
// parts. A second contact in one tick pushes with direct forces.
int rider_collide_rider(rider *a, rider *b, int online);
// How far anything of the rider that can collide reaches from his frame
// (a crashed torso may lie far off); writes the frame position. Riders
// farther apart than the sum of their reaches cannot touch.
float rider_reach(const rider *r, float frame[3]);
// 1 when two riders with these frame positions and reaches may touch (the
// test rider_collide_rider makes first).
static inline int rider_reach_overlap(const float frame_a[3], float reach_a, const float frame_b[3],
                                      float reach_b)
{
    float dx = frame_a[0] - frame_b[0], dy = frame_a[1] - frame_b[1], dz = frame_a[2] - frame_b[2];
    float reach = reach_a + reach_b;
    return dx * dx + dy * dy + dz * dz < reach * reach;
}
// Whether a shape of bound radius bound at pos may touch anything of a
// rider of that frame position and reach: every part test measures its own
// bound, and the reach holds them all; the margin covers their rounding, so
// a shape this rejects is one every part test would reject (values that
// are not finite are left to the part tests).
static inline int rider_reach_may_touch(const float frame[3], float reach, const float pos[3],
                                        float bound)
{
    float dx = pos[0] - frame[0], dy = pos[1] - frame[1], dz = pos[2] - frame[2];
    float limit = (reach + bound) * 1.001f + 0.01f;
    return !(dx * dx + dy * dy + dz * dz >= limit * limit);
}
// A rider's collision pose for one contact phase: frame position, reach and
// every body's position and rotation, read once (contacts move no body, so
// they hold through the whole phase).
struct rider_contact_pose {
    float frame[3], reach;
    float pos[RIDER_BODY_COUNT][3], rot[RIDER_BODY_COUNT][9];
};
void rider_read_contact_pose(const rider *r, rider_contact_pose *p);
// rider_collide_rider for two riders whose poses were read in this contact
// phase and whose reaches overlap.
int rider_collide_rider_posed(rider *a, const rider_contact_pose *pa, rider *b,
                              const rider_contact_pose *pb, int online);
// rider_collide_rider for a pair that already passed rider_reach_overlap
// this tick (callers that keep each rider's reach for the whole tick).
int rider_collide_rider_near(rider *a, rider *b, int online);
// A robot that has finished and ridden out its line has stopped for good on
// the track, past the finish line.
static inline int rider_parked(const rider *r)
{
    return r->finished && r->personality_index > 0 && r->followed_recording.count == 0;
}
// Detaches the rider from the bike and starts the crash timer.
void rider_crash_start(rider *r);
// A one-tick soft joint pulling body-frame point pa of a toward point pb of
// b when they are farther apart than length.
void contact_tether(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length);
// One tick of the rider's physics after the world step; simulate 0 only
// clears forces and torques (replayed riders).
void rider_step(rider *r, int simulate);

// --- physics helpers ---
float bike_roll_angle(dBodyID body);
void bike_pull_velocity(dBodyID body, float k, const float target[3]);
void bike_apply_steer_torque(rider *r, float torque);
float bike_slip_angle(const rider *r);
float bike_steer_command(const rider *r, float target);
void bike_cancel_joint_drift(rider *r);
void rider_check_attach(rider *r);

// --- drivetrain ---
float bike_engine_rpm(const rider *r);
float bike_engine_torque(const rider *r);
void bike_drivetrain_step(rider *r);
