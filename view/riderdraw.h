// Rider drawing: the bike parts on their bodies and the rider posed on them.
//
// The rider's skinned body hangs on nine bones (forearms, upper arms, shins,
// thighs, torso). Each frame the arms are solved from the shoulders to the
// handlebar grips and the legs from the hips to the foot targets by two-bone
// inverse kinematics; the head turns towards the direction of travel. The
// foot targets sit on the pegs while riding, reach for the ground when the
// rider dabs and spread and follow the free feet after a fall; the physics
// takes the same targets through `sim_hook.foot_targets`. Bone rotations are
// nine floats, the images of the model's x, y and z axes in turn; points
// and bones are in world coordinates unless said otherwise.
#pragma once

#include <ode/ode.h>

struct rider;

enum {
    RIDERDRAW_BONES = 9,
    RIDERDRAW_VIEW_OUTSIDE = 0, // a rider seen from outside
    RIDERDRAW_VIEW_HIDDEN = 1,  // the viewer's own rider, body hidden
    RIDERDRAW_VIEW_OWN = 2,     // the viewer's own rider, body shown
};

#define RIDERDRAW_REACH 5.0f // ft the models reach beyond the farthest body

// Bone translations and rotations of one pose.
struct riderdraw_bones {
    float translation[RIDERDRAW_BONES][3];
    float rotation[RIDERDRAW_BONES][9];
};

// Posed joints of both limbs of a pair, first (-x side) then second.
struct riderdraw_joints {
    float root[2][3];   // shoulders or hips
    float middle[2][3]; // elbows or knees
    float end[2][3];    // grips or feet
};

// Parts drawn (bits of riderdraw_parts).
enum {
    RIDERDRAW_FRAME = 1,
    RIDERDRAW_FORK_UPPER = 2,
    RIDERDRAW_FORK_LOWER = 4,
    RIDERDRAW_SWINGARM = 8,
    RIDERDRAW_FRONT_WHEEL = 0x10,
    RIDERDRAW_REAR_WHEEL = 0x20,
    RIDERDRAW_BODY = 0x40,
    RIDERDRAW_FP_BODY = 0x80,
    RIDERDRAW_HEAD = 0x100,
    RIDERDRAW_PLATES = 0x200,
    RIDERDRAW_RIDER_PLATE = 0x400,
};

// Rest positions of the nine bones in the body model's frame.
extern const float riderdraw_rest_pose[RIDERDRAW_BONES * 3];

// --- posing (no GL needed) ---

// Which parts a rider in view mode shows (first person: the viewer's own
// rider not fallen), given which rider models he has.
int riderdraw_parts(int view_mode, int crash_timer, int has_body, int has_fp_body, int has_head);

// The middle joint of a limb from start s (length a to the joint) to end e
// (length b beyond), bent towards hint; never NaN: a target beyond 0.95 of
// the reach keeps the limb bent at that reach, a target at the start or a
// hint on the line bends it in a fixed direction.
void riderdraw_ik_two_bone(float middle[3], const float s[3], float a, const float e[3], float b,
                           const float hint[3]);
// Both foot points in world coordinates and how far each left its peg
// (0..1); either weight pointer may be null.
void riderdraw_foot_targets(const rider *r, float first[3], float *first_weight, float second[3],
                            float *second_weight);
// Arms to the grips: joints and bones 0..3.
void riderdraw_arms_ik(const rider *r, riderdraw_joints *j, riderdraw_bones *bones);
// Legs to the foot targets: joints and bones 4..8 (8 the torso).
void riderdraw_legs_ik(const rider *r, riderdraw_joints *j, riderdraw_bones *bones);
// The skinned body's bones for the rider's pose (arms and legs solved),
// taken into the torso body's frame, on which the body model is drawn.
void riderdraw_body_bones(const rider *r, riderdraw_bones *bones);
// Head position and rotation (row-major, columns the head's axes).
void riderdraw_head_pose(const rider *r, float position[3], float rotation[9]);
// How far the torso must lean back from the bars for drawing: 0 when it is
// farther than 1.25 ft from them, else min(1.25 - distance, 1).
float riderdraw_bar_nearness(const rider *r);
// The foot-target hook for the simulation (no weights).
void riderdraw_sim_foot_targets(const rider *r, float first[3], float second[3]);

// --- drawing (GL context current) ---

// 1 when the rider may show in the view of the current camera (its
// rotation and the view's extents) from eye: a sphere about his bodies,
// grown by the reach of the models beyond them, meets the view. A rider
// out of view is neither posed nor skinned nor drawn.
int riderdraw_in_view(const rider *r, const float eye[3]);

// Pushes the model-view matrix and multiplies by the body's transform;
// writes its position and row-major rotation. The caller pops.
void riderdraw_push_body_matrix(dBodyID body, float position[3], float rotation[9]);
// Base texture on unit 0 with the maps on units 1 and 2 and the matching
// shader program when shaders are on.
void riderdraw_bind_textures(unsigned int base, unsigned int normal_map, unsigned int specular_map);
// The environment pass's normal map and program.
void riderdraw_bind_detail_texture(unsigned int normal_map);
// One racing-line sample's squares inside an open GL_QUADS batch.
void riderdraw_sample_squares(const float point[3], const float colour[3], float height);
// Bike and rider in the view mode, seen from eye (both passes, plates and,
// at debug level 2, the followed line's samples).
void riderdraw_bike_and_rider(rider *r, int view_mode, const float eye[3]);
// Riders drawn one after another share their GL state: lighting, blending,
// the texture units and the program stay as the last rider left them (the
// next one sets what it needs). This puts them back once after a run of
// riders: lighting and blending off, units 1 and 2 cleared, unit 0 active,
// the fixed-function program.
void riderdraw_end_riders(void);
// The scene's rider hook: riderdraw_bike_and_rider (slot unused).
void riderdraw_scene_hook(rider *r, int slot, int view_mode, const float eye[3]);
