// Rider creation and release: the bike row, seven bodies with their masses,
// six joints with feedback, and the setup defaults.
#include "sim/rider.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "sim/rider_private.h"
#include "sim/sim.h"

// Builds a bike with its rider as seven ODE bodies held by six joints, starting from a row of the
// bike table, and takes them down again. If the lookup finds no row, a name containing 125 gets
// the first 125 row, otherwise the first 250f row is used, and the table's first row is the last
// resort. Creation copies the row, places the bodies at rest, sets masses and then adds the
// joints, whose anchors are read against the placed bodies. A reset then fills in the race state.
const bike_info *rider_choose_bike(const char *name)
{
    const bike_info *b = bike_info_lookup(name);
    if (b)
        return b;
    const char *want = name && strstr(name, "125") ? "125" : "250f";
    for (int i = 0; bike_info_table[i]; i++)
        if (strstr(bike_info_table[i]->name, want))
            return bike_info_table[i];
    return bike_info_table[0];
}

void rider_set_mass_centred(dBodyID body, dMass *m)
{
    // ODE insists on the centre of mass at the body origin; sums of
    // symmetric parts land there only up to rounding, so move it exactly.
    if (m->c[0] != 0 || m->c[1] != 0 || m->c[2] != 0)
        dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
    dBodySetMass(body, m);
}

// Approximates the wheel by a hub sphere plus 16 small spheres spaced evenly round the x axis,
// which puts the rim's inertia at ring_radius. The total mass comes to hub_mass + rim_mass.
void bike_wheel_mass(dBodyID body, const bike_wheel_info *w)
{
    dMass m, rim;
    dMatrix3 turn;
    dMassSetSphereTotal(&m, w->hub_mass, w->hub_radius);
    dMassSetSphereTotal(&rim, w->rim_mass / 16, w->tyre_radius);
    // The offset must come before the turning: dMassRotate swings the shifted centre about the
    // origin, 22.5 degrees a pass, so 16 passes close the circle.
    dMassTranslate(&rim, 0, w->ring_radius, 0);
    dRFromAxisAndAngle(turn, 1, 0, 0, M_PI / 8);
    for (int i = 0; i < 16; i++) {
        dMassAdd(&m, &rim);
        dMassRotate(&rim, turn);
    }
    rider_set_mass_centred(body, &m);
}

namespace {

void rider_masses(rider *r)
{
    const bike_info *b = &r->bike;
    dBodyID *body = r->rider_bodies;
    dMass m, part;
    dMatrix3 turn;

    // The rider's mass is split two to one between frame and torso: a rider of 180 adds 120 to the
    // frame box and leaves 60 for the torso sphere.
    dMassSetBoxTotal(&m, b->rider_mass * 2 / 3 + b->frame_mass, b->frame_size[0], b->frame_size[1],
                     b->frame_size[2]);
    rider_set_mass_centred(body[RIDER_FRAME], &m);
    dMassSetSphereTotal(&m, b->rider_mass / 3, 1);
    rider_set_mass_centred(body[RIDER_TORSO], &m);
    bike_wheel_mass(body[RIDER_FRONT_WHEEL], &b->front_wheel);
    bike_wheel_mass(body[RIDER_REAR_WHEEL], &b->rear_wheel);

    // Steering: two fork tubes, tilted along the steering axis.
    float half = b->fork_spacing * 0.5f;
    dMassSetCylinderTotal(&m, b->fork_mass * 0.5f, 2, b->fork_spacing * 0.125f,
                          b->fork_tube_length * 2 / 3);
    part = m;
    dMassTranslate(&m, half, 0, 0);
    dMassTranslate(&part, -half, 0, 0);
    dMassAdd(&m, &part);
    float dy = b->fork_lower_pos[1] - b->steering_pos[1];
    float dz = b->fork_lower_pos[2] - b->steering_pos[2];
    // The tubes were built along y. Turning them about x by atan(dz/dy) lines them up with the
    // steering axis: dy = -2 and dz = 2 give -45 degrees, which takes y to (0, 0.7, -0.7).
    dRFromAxisAndAngle(turn, 1, 0, 0, atanf(dz / dy));
    dMassRotate(&m, turn);
    rider_set_mass_centred(body[RIDER_STEERING], &m);
    // Both fork bodies get the whole pair of tubes, so fork_mass enters total_mass twice.
    rider_set_mass_centred(body[RIDER_FORK_LOWER], &m);

    // Swingarm: two boxes from the pivot to the rear axle.
    float sy = b->rear_wheel.pos[1] - b->swingarm_pivot[1];
    float sz = b->rear_wheel.pos[2] - b->swingarm_pivot[2];
    float len = sqrtf(sy * sy + sz * sz);
    float side = b->frame_size[0] * 0.25f;
    dMassSetBoxTotal(&m, b->swingarm_mass, side, side, len);
    part = m;
    dMassTranslate(&m, b->frame_size[0] * 0.5f, 0, 0);
    dMassTranslate(&part, -b->frame_size[0] * 0.5f, 0, 0);
    dMassAdd(&m, &part);
    // Here the long side is z, so the ratio is inverted and the angle negated: sy = -0.5 and sz =
    // -2 give about -14 degrees, taking z to (0, 0.24, 0.97), parallel to the arm.
    dRFromAxisAndAngle(turn, 1, 0, 0, -atanf(sy / sz));
    dMassRotate(&m, turn);
    rider_set_mass_centred(body[RIDER_SWINGARM], &m);
}

// The fork and the swingarm top out a hair past the rest pose (ft, rad).
// The rest pose has both fully extended: with the stops exactly there, a
// new bike starts on two limit rows with zero error and, in free fall, zero
// relative motion. Any force that would extend them then (the
// torso mount pulling the frame up while a foot is down) asks ODE's Dantzig
// solver for a zero-length pivot, which it reports as "LCP internal error"
// and answers by dropping every force of the bike for that step.
#define RIDER_TOP_OUT_GAP 1e-4

// Anchors and axes are world coordinates from the bike row, so they fit the bodies only while
// these stand where rider_place_rest put them. Each joint is attached before its anchor and axis
// are set, since ODE stores both relative to the attached bodies. The pose at that moment becomes
// the zero of its angle or travel.
void rider_joints(rider *r)
{
    const bike_info *b = &r->bike;
    dWorldID w = sim_state.world;
    dBodyID *body = r->rider_bodies;
    dJointID *j = r->rider_joints;
    // Points from the lower fork to the steering head and serves as both steering axis and slide
    // direction. ODE normalises it, so its length doesn't matter unless it is zero.
    float ax = b->steering_pos[0] - b->fork_lower_pos[0];
    float ay = b->steering_pos[1] - b->fork_lower_pos[1];
    float az = b->steering_pos[2] - b->fork_lower_pos[2];

    j[RIDER_FRONT_AXLE] = dJointCreateHinge(w, nullptr);
    dJointAttach(j[RIDER_FRONT_AXLE], body[RIDER_FORK_LOWER], body[RIDER_FRONT_WHEEL]);
    dJointSetHingeAnchor(j[RIDER_FRONT_AXLE], b->front_wheel.pos[0], b->front_wheel.pos[1],
                         b->front_wheel.pos[2]);
    dJointSetHingeAxis(j[RIDER_FRONT_AXLE], 1, 0, 0);

    j[RIDER_REAR_AXLE] = dJointCreateHinge(w, nullptr);
    dJointAttach(j[RIDER_REAR_AXLE], body[RIDER_SWINGARM], body[RIDER_REAR_WHEEL]);
    dJointSetHingeAnchor(j[RIDER_REAR_AXLE], b->rear_wheel.pos[0], b->rear_wheel.pos[1],
                         b->rear_wheel.pos[2]);
    dJointSetHingeAxis(j[RIDER_REAR_AXLE], 1, 0, 0);

    j[RIDER_STEERING_HEAD] = dJointCreateHinge(w, nullptr);
    dJointAttach(j[RIDER_STEERING_HEAD], body[RIDER_STEERING], body[RIDER_FRAME]);
    dJointSetHingeAnchor(j[RIDER_STEERING_HEAD], b->steering_pos[0], b->steering_pos[1],
                         b->steering_pos[2]);
    dJointSetHingeAxis(j[RIDER_STEERING_HEAD], ax, ay, az);
    dJointSetHingeParam(j[RIDER_STEERING_HEAD], dParamLoStop, -M_PI / 4);
    dJointSetHingeParam(j[RIDER_STEERING_HEAD], dParamHiStop, M_PI / 4);

    j[RIDER_FORK_SLIDER] = dJointCreateSlider(w, nullptr);
    dJointAttach(j[RIDER_FORK_SLIDER], body[RIDER_STEERING], body[RIDER_FORK_LOWER]);
    dJointSetSliderAxis(j[RIDER_FORK_SLIDER], ax, ay, az);
    dJointSetSliderParam(j[RIDER_FORK_SLIDER], dParamBounce, 0);
    // With the steering body attached first and the axis pointing away from the lower fork,
    // extension counts as positive. Compression therefore runs down to -fork_travel, and the high
    // stop is the small top-out gap.
    dJointSetSliderParam(j[RIDER_FORK_SLIDER], dParamLoStop, -b->fork_travel);
    dJointSetSliderParam(j[RIDER_FORK_SLIDER], dParamHiStop, RIDER_TOP_OUT_GAP);

    j[RIDER_SWINGARM_PIVOT] = dJointCreateHinge(w, nullptr);
    dJointAttach(j[RIDER_SWINGARM_PIVOT], body[RIDER_SWINGARM], body[RIDER_FRAME]);
    dJointSetHingeAnchor(j[RIDER_SWINGARM_PIVOT], b->swingarm_pivot[0], b->swingarm_pivot[1],
                         b->swingarm_pivot[2]);
    dJointSetHingeParam(j[RIDER_SWINGARM_PIVOT], dParamBounce, 0);
    dJointSetHingeAxis(j[RIDER_SWINGARM_PIVOT], 1, 0, 0);
    dJointSetHingeParam(j[RIDER_SWINGARM_PIVOT], dParamLoStop, -b->swingarm_travel);
    dJointSetHingeParam(j[RIDER_SWINGARM_PIVOT], dParamHiStop, RIDER_TOP_OUT_GAP);

    j[RIDER_MOUNT] = dJointCreateHinge2(w, nullptr);
    rider_mount_attach(r);
    // Equal stops lock the turn about the first axis. The torso can still swing about the second
    // and move along the first against the joint's suspension.
    dJointSetHinge2Param(j[RIDER_MOUNT], dParamLoStop, 0);
    dJointSetHinge2Param(j[RIDER_MOUNT], dParamHiStop, 0);

    // ODE writes the joint forces into the rider struct during a step, so the struct must stay at
    // its address until the joints are destroyed.
    for (int i = 0; i < RIDER_JOINT_COUNT; i++)
        dJointSetFeedback(j[i], &r->rider_feedback[i]);
}

void rider_wheel_record(wheel_contact *w, dBodyID body, const bike_wheel_info *info)
{
    memset(w, 0, sizeof *w);
    w->body = body;
    w->axle[0] = 1;
    w->ring_radius = info->ring_radius;
    w->tyre_radius = info->tyre_radius;
}

void rider_shapes(rider *r)
{
    const char *const *a = r->bike.assets;
    rider_assets *s = &r->assets;
    s->frame_shape = shape_instance(a[BIKE_FRAME_SHAPE]);
    s->fork_upper_shape = shape_instance(a[BIKE_FORK_UPPER_SHAPE]);
    s->fork_lower_shape = shape_instance(a[BIKE_FORK_LOWER_SHAPE]);
    s->swingarm_shape = shape_instance(a[BIKE_SWINGARM_SHAPE]);
    s->rider_shape = shape_instance(a[BIKE_RIDER_SHAPE]);
    s->front_wheel_shape = shape_instance(a[BIKE_FRONT_WHEEL_SHAPE]);
    s->rear_wheel_shape = shape_instance(a[BIKE_REAR_WHEEL_SHAPE]);
}

} // namespace

// Attaches the rider mount (torso, frame) with its anchor and axes placed
// from the frame's current pose, so a re-attachment after a crash holds the
// torso where the rest pose puts it.
void rider_mount_attach(rider *r)
{
    const bike_info *b = &r->bike;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    dJointID j = r->rider_joints[RIDER_MOUNT];
    dVector3 anchor, axis1, axis2;
    // In the rest pose the anchor lies at torso height but at z = -50, far from the bike. On so
    // long an arm a swing about x is almost a straight rise: for a torso near z = 0, 0.02 rad
    // lifts it by about 1 and shifts it along z by only 0.01.
    dBodyGetRelPointPos(frame, 0, b->torso_rest[1] - b->frame_pos[1], -50 - b->frame_pos[2],
                        anchor);
    dBodyVectorToWorld(frame, 0, 1, 1, axis1);
    dBodyVectorToWorld(frame, 1, 0, 0, axis2);
    dJointAttach(j, r->rider_bodies[RIDER_TORSO], frame);
    dJointSetHinge2Anchor(j, anchor[0], anchor[1], anchor[2]);
    dJointSetHinge2Axes(j, axis1, axis2);
}

// The rest pose has no rotation, so the difference of the table positions is also the torso's
// offset in the frame's own axes, whatever way the bike now lies. The mount is attached last
// because it takes the torso's place at that moment as neutral. Velocities are left as they were.
void rider_torso_put_back(rider *r)
{
    const bike_info *b = &r->bike;
    dBodyID frame = r->rider_bodies[RIDER_FRAME], torso = r->rider_bodies[RIDER_TORSO];
    float p[3];
    body_point_world(frame, b->torso_rest[0] - b->frame_pos[0], b->torso_rest[1] - b->frame_pos[1],
                     b->torso_rest[2] - b->frame_pos[2], p);
    dBodySetPosition(torso, p[0], p[1], p[2]);
    dBodySetRotation(torso, dBodyGetRotation(frame));
    rider_mount_attach(r);
}

rider *rider_create(const char *bike_name, int slot, const char *number_text, const char *body_skin,
                    const char *head_skin, const char *bike_skin, const char *wheels_skin)
{
    const bike_info *row = rider_choose_bike(bike_name);
    if (!bike_name || strcmp(row->name, bike_name) != 0) {
        char text[96];
        // The 20-character limits keep the message within the buffer: 43 fixed characters plus 40
        // and the terminator make 84 of 96.
        snprintf(text, sizeof text, "bike info for '%.20s' not found using '%.20s' instead",
                 bike_name ? bike_name : "", row->name);
        util_console_print(text);
    }
    rider *r = (rider *)mem_alloc_or_die(sizeof(rider));
    memset(r, 0, sizeof *r);
    r->bike = *row;
    for (int i = 0; i < 3; i++) {
        r->assets.plate_background[i] = 255;
        r->assets.plate_digits[i] = 0;
    }
    rider_shapes(r);
    rider_load_assets(r, number_text, body_skin, head_skin, bike_skin, wheels_skin);
    r->engine_inertia = row->engine_inertia;

    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        r->rider_bodies[i] = dBodyCreate(sim_state.world);
    // Finite rotation keeps the orientation of a fast spinning wheel accurate where ODE's default
    // small-angle update would drift, at some extra cost.
    dBodySetFiniteRotationMode(r->rider_bodies[RIDER_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(r->rider_bodies[RIDER_REAR_WHEEL], 1);
    rider_place_rest(r);
    rider_masses(r);
    rider_wheel_record(&r->front_contact, r->rider_bodies[RIDER_FRONT_WHEEL], &row->front_wheel);
    rider_wheel_record(&r->rear_contact, r->rider_bodies[RIDER_REAR_WHEEL], &row->rear_wheel);
    rider_joints(r);

    util_array_init(&r->gate_ticks, 4);
    util_array_init(&r->sample_buffers[0], RIDER_LINE_SAMPLE_SIZE);
    util_array_init(&r->sample_buffers[1], RIDER_LINE_SAMPLE_SIZE);
    util_array_init(&r->followed_recording, RIDER_LINE_SAMPLE_SIZE);
    rider_default_setup(r);
    r->total_mass = 0;
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dMass m;
        dBodyGetMass(r->rider_bodies[i], &m);
        r->total_mass += (float)m.mass;
    }
    // Has to wait until the joints and arrays exist, since the reset attaches the mount again and
    // empties the arrays. It also sets the fields whose start value isn't zero.
    rider_reset_pose(r);
    r->slot_index = slot;
    return r;
}

// Accepts null. Joints go first, because destroying a body in ODE only detaches its joints and
// would leave them in the world. The struct goes last because the joint feedback and the shape
// pointers live in it.
void rider_free(rider *r)
{
    if (!r)
        return;
    for (int i = 0; i < RIDER_JOINT_COUNT; i++)
        dJointDestroy(r->rider_joints[i]);
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        dBodyDestroy(r->rider_bodies[i]);
    util_array_free(&r->gate_ticks);
    util_array_free(&r->sample_buffers[0]);
    util_array_free(&r->sample_buffers[1]);
    util_array_free(&r->followed_recording);
    rider_free_assets(r);
    rider_assets *s = &r->assets;
    shape *shapes[] = {s->frame_shape, s->fork_upper_shape,  s->fork_lower_shape, s->swingarm_shape,
                       s->rider_shape, s->front_wheel_shape, s->rear_wheel_shape};
    for (shape *p : shapes)
        shape_free(p);
    free(r);
}

void rider_default_setup(rider *r)
{
    const bike_info *b = &r->bike;
    // Sprockets below 3 count as 3, so an empty entry can't divide by zero: 48 over 12 gives 4,
    // and 0 over 0 gives 1.
    float rear = b->rear_sprocket > 3 ? b->rear_sprocket : 3;
    float front = b->front_sprocket > 3 ? b->front_sprocket : 3;
    r->final_drive = rear / front;
    rider_suspension *s = &r->suspension;
    s->fork_compression = b->fork_compression;
    s->fork_rebound = b->fork_rebound;
    s->fork_spring = (b->fork_spring_min + b->fork_spring_max) * 0.5f;
    s->fork_preload = (b->fork_preload_min + b->fork_preload_max) * 0.5f;
    s->fork_oil_level = b->fork_oil_min;
    s->shock_compression = b->shock_compression;
    s->shock_rebound = b->shock_rebound;
    s->shock_spring = (b->shock_spring_min + b->shock_spring_max) * 0.5f;
    s->shock_preload = (b->shock_preload_min + b->shock_preload_max) * 0.5f;
    s->rider_vertical_spring = s->rider_vertical_damping = 0.5f;
    s->rider_forward_spring = s->rider_forward_damping = 0.5f;
    // Filled by position, so the order must follow the fields of rider_setup. The last value is
    // RIDER_DAB_SPEED + 15, capped at 30.
    r->setup = rider_setup{60,   20,  10,    (float)M_PI / 4,
                           45,   75,  400,   1,
                           0,    1,   0.25f, 2,
                           5000, 250, 250,   fminf(RIDER_DAB_SPEED + 15, 30)};
    // Replaces the whole flag set. Auto dab and arcade are not among these, so both start switched
    // off.
    r->rider_options = RIDER_OPT_KEEP_STEERING | RIDER_OPT_STOPPIE_CUT | RIDER_OPT_FRONT_ANTILOCK;
}
