// The bare reference rider: the game rider's bodies and joints rebuilt with
// plain ODE on a plane, driven and balanced by the simplest controls.
#include "bench/sim/bare_rider.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "sim/rider.h"

namespace {

// Rebuilds a game rider from ODE bodies, joints and wheel spheres and steps a field of such
// copies. Opening the field reads the model through ODE's getters, shifts bodies and anchors by
// one offset per rider and runs a second of steps. A step has two halves: the first makes contact
// joints and applies forces, the second advances the world and empties the contact group. The
// halves must alternate, since ODE clears the accumulated forces with the world step and the
// contacts hold for one step only.
const double kStep = 1.0 / 128;
const double kTopSpeed = 60; // ft/s, where full throttle levels off

// The index links the two riders: a body of the model and its copy share it. The -1 also covers
// the null body ODE reports for a joint side that is attached to the world.
int body_index(const rider *model, dBodyID b)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        if (model->rider_bodies[i] == b)
            return i;
    return -1;
}

void copy_bodies(bare_rider *br, dWorldID w, const rider *model, const double at[3])
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dBodyID src = model->rider_bodies[i], b = dBodyCreate(w);
        dMass m;
        dBodyGetMass(src, &m);
        dBodySetMass(b, &m);
        const dReal *p = dBodyGetPosition(src);
        dBodySetPosition(b, p[0] + at[0], p[1] + at[1], p[2] + at[2]);
        dBodySetQuaternion(b, dBodyGetQuaternion(src));
        br->bodies[i] = b;
    }
    // Finite rotation mode costs more but integrates fast spin more accurately than ODE's default,
    // which matters for wheels.
    dBodySetFiniteRotationMode(br->bodies[RIDER_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(br->bodies[RIDER_REAR_WHEEL], 1);
}

void attach_like(bare_rider *br, dJointID j, const rider *model, dJointID src)
{
    int a = body_index(model, dJointGetBody(src, 0)), b = body_index(model, dJointGetBody(src, 1));
    dJointAttach(j, a >= 0 ? br->bodies[a] : nullptr, b >= 0 ? br->bodies[b] : nullptr);
}

void copy_stops(void (*set)(dJointID, int, dReal), dReal (*get)(dJointID, int), dJointID j,
                dJointID src)
{
    set(j, dParamLoStop, get(src, dParamLoStop));
    set(j, dParamHiStop, get(src, dParamHiStop));
}

// Attaches the joint before setting its anchor and axes, because ODE stores those relative to the
// attached bodies; the copies must therefore already stand in their final pose. A joint type
// without a case gives null.
dJointID copy_joint(bare_rider *br, dWorldID w, const rider *model, dJointID src,
                    const double at[3])
{
    dVector3 p, a1, a2;
    dJointID j = nullptr;
    switch (dJointGetType(src)) {
    case dJointTypeHinge:
        j = dJointCreateHinge(w, nullptr);
        attach_like(br, j, model, src);
        dJointGetHingeAnchor(src, p);
        dJointGetHingeAxis(src, a1);
        dJointSetHingeAnchor(j, p[0] + at[0], p[1] + at[1], p[2] + at[2]);
        dJointSetHingeAxis(j, a1[0], a1[1], a1[2]);
        copy_stops(dJointSetHingeParam, dJointGetHingeParam, j, src);
        break;
    case dJointTypeSlider:
        j = dJointCreateSlider(w, nullptr);
        attach_like(br, j, model, src);
        dJointGetSliderAxis(src, a1);
        // A slider has no anchor to move. Setting the axis makes the present pose its zero
        // position, from which the fork travel is later measured.
        dJointSetSliderAxis(j, a1[0], a1[1], a1[2]);
        copy_stops(dJointSetSliderParam, dJointGetSliderParam, j, src);
        break;
    case dJointTypeHinge2:
        j = dJointCreateHinge2(w, nullptr);
        attach_like(br, j, model, src);
        dJointGetHinge2Anchor(src, p);
        dJointGetHinge2Axis1(src, a1);
        dJointGetHinge2Axis2(src, a2);
        dJointSetHinge2Anchor(j, p[0] + at[0], p[1] + at[1], p[2] + at[2]);
        dJointSetHinge2Axes(j, a1, a2);
        copy_stops(dJointSetHinge2Param, dJointGetHinge2Param, j, src);
        // A plain stiff suspension and a held second axis keep the torso
        // where it sits (the game rider's soft mount contacts do that).
        dJointSetHinge2Param(j, dParamSuspensionERP, 0.2);
        dJointSetHinge2Param(j, dParamSuspensionCFM, 1e-4);
        // A motor with target speed 0 acts as a brake, here with up to 1e4 of torque.
        dJointSetHinge2Param(j, dParamVel2, 0);
        dJointSetHinge2Param(j, dParamFMax2, 1e4);
        break;
    default: break;
    }
    return j;
}

// A rider of the field: the model's pose moved to (x, 0, z) with its wheels
// resting on the plane.
void make_rider(bare_field *f, const rider *model, double x, double z)
{
    bare_rider br;
    memset(&br, 0, sizeof br);
    const wheel_contact *w[2] = {&model->front_contact, &model->rear_contact};
    const dReal *frame = dBodyGetPosition(model->rider_bodies[RIDER_FRAME]);
    double low = 1e9;
    // Finds the lowest tyre point: a wheel centre at 1.2 with radii 0.9 and 0.2 reaches down to
    // 0.1.
    for (const wheel_contact *c : w)
        low = fmin(low, dBodyGetPosition(c->body)[1] - c->ring_radius - c->tyre_radius);
    // With the lowest point at 3.2 the shift is -3.19, which leaves a gap of 0.01 above the plane.
    // In x and z it is the frame that lands on the given spot, not the model's origin.
    double at[3] = {x - frame[0], 0.01 - low, z - frame[2]};
    copy_bodies(&br, f->world, model, at);
    // Comes after the bodies, since attaching looks the copies up in br.bodies.
    for (int k = 0; k < RIDER_JOINT_COUNT; k++)
        br.joints[k] = copy_joint(&br, f->world, model, model->rider_joints[k], at);
    for (int k = 0; k < 2; k++) {
        br.wheels[k] = dCreateSphere(f->space, w[k]->ring_radius + w[k]->tyre_radius);
        dGeomSetBody(br.wheels[k], br.bodies[k == 0 ? RIDER_FRONT_WHEEL : RIDER_REAR_WHEEL]);
    }
    br.fork_travel = model->bike.fork_travel;
    br.swingarm_travel = model->bike.swingarm_travel;
    f->riders.push_back(br);
}

double frame_speed(const bare_rider &br)
{
    const dReal *v = dBodyGetLinearVel(br.bodies[RIDER_FRAME]);
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void wheel_contacts(bare_field *f, const bare_rider &br)
{
    for (dGeomID g : br.wheels) {
        dContact c;
        memset(&c, 0, sizeof c);
        if (dCollide(g, f->ground, 1, &c.geom, sizeof c.geom) < 1)
            continue;
        // With dContactApprox1, mu scales the friction limit with the normal force instead of
        // being a fixed force.
        c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        c.surface.mu = 1;
        // ODE's conversion of a spring and damper for one step: 13000 / 128 = 101.6, so soft_erp
        // is 101.6 / 1451.6 = 0.07 and soft_cfm about 0.00069.
        double hkp = 13000 * kStep, kd = 1350; // a tyre pressed in half way
        c.surface.soft_erp = hkp / (hkp + kd);
        c.surface.soft_cfm = 1 / (hkp + kd);
        dJointID j = dJointCreateContact(f->world, f->contacts, &c);
        dJointSetData(j, (void *)(intptr_t)3);
        // The contact normal points into the first geom given to dCollide, so the wheel has to be
        // the first body; the null second body is the fixed ground.
        dJointAttach(j, dGeomGetBody(g), nullptr);
        f->step_contacts++;
    }
}

// A spring toward extension through the joint's motor, as a suspension.
void spring_motor(void (*set)(dJointID, int, dReal), dJointID j, double force)
{
    set(j, dParamVel, force >= 0 ? 100 : 0);
    set(j, dParamFMax, fabs(force));
}

void controls(const bare_rider &br)
{
    dBodyID frame = br.bodies[RIDER_FRAME];
    dMass m;
    dBodyGetMass(frame, &m);
    double mass = m.mass;
    // Full throttle: a drive torque on the rear wheel against the frame.
    double drive = 30 * mass * fmin(1, fmax(0, (kTopSpeed - frame_speed(br)) / 10));
    dBodyAddRelTorque(br.bodies[RIDER_REAR_WHEEL], -drive, 0, 0);
    dBodyAddRelTorque(frame, drive, 0, 0);
    // Fork and shock: linear springs with damping.
    dJointID fork = br.joints[RIDER_FORK_SLIDER], shock = br.joints[RIDER_SWINGARM_PIVOT];
    double x = dJointGetSliderPosition(fork), v = dJointGetSliderPositionRate(fork);
    // At x = 0 and at rest the force is 0.2 * 40 = 8 times the mass, and it reaches zero at 0.4 of
    // the travel. A negative sum becomes a motor with target speed 0, which resists motion but
    // does not drive the joint backwards.
    spring_motor(dJointSetSliderParam, fork,
                 (-x / br.fork_travel * 0.5 + 0.2) * 40 * mass - 4 * mass * v);
    double th = dJointGetHingeAngle(shock), w = dJointGetHingeAngleRate(shock);
    // The same form on the hinge angle: 0.2 * 110 = 22 times the mass at angle 0, zero at 0.4 of
    // swingarm_travel.
    spring_motor(dJointSetHingeParam, shock,
                 (-th / br.swingarm_travel * 0.5 + 0.2) * 110 * mass - 12 * mass * w);
    // Steering held straight, and the frame upright about its length.
    dJointID head = br.joints[RIDER_STEERING_HEAD];
    dVector3 axis, z, x_axis;
    dJointGetHingeAxis(head, axis);
    // A spring on the steering angle plus damping on its rate. The frame takes the opposite
    // torque, so the pair adds no net turning to the rider.
    double steer = -(20 * dJointGetHingeAngle(head) + 2 * dJointGetHingeAngleRate(head));
    dBodyAddTorque(br.bodies[RIDER_STEERING], steer * axis[0], steer * axis[1], steer * axis[2]);
    dBodyAddTorque(frame, -steer * axis[0], -steer * axis[1], -steer * axis[2]);
    dBodyVectorToWorld(frame, 0, 0, 1, z);
    dBodyVectorToWorld(frame, 1, 0, 0, x_axis);
    const dReal *av = dBodyGetAngularVel(frame);
    double rate = av[0] * z[0] + av[1] * z[1] + av[2] * z[2];
    // x_axis[1] is the sine of the lean, 0 when upright, and rate is the roll speed about z. A
    // lean of 0.1 at rest gives -40 times the mass, turning the frame back. Nothing takes the
    // reaction, so this acts as an outside torque.
    double upright = -(400 * mass * x_axis[1] + 40 * mass * rate);
    dBodyAddTorque(frame, upright * z[0], upright * z[1], upright * z[2]);
}

} // namespace

int bare_field_open(bare_field *f, const rider *model, int n)
{
    f->world = dWorldCreate();
    dWorldSetGravity(f->world, 0, -32, 0);
    f->space = dSimpleSpaceCreate(nullptr);
    f->ground = dCreatePlane(f->space, 0, 1, 0, 0);
    f->contacts = dJointGroupCreate(0);
    f->riders.clear();
    // Rows of 16: rider 17 stands at (50, 50).
    for (int i = 0; i < n; i++)
        make_rider(f, model, (i % 16) * 50.0, (i / 16) * 50.0);
    // 128 steps of 1/128 s. The throttle is applied in them too, so the riders are already rolling
    // when this returns.
    for (int i = 0; i < 128; i++)
        bare_field_step(f);
    return f->world != nullptr;
}

void bare_field_close(bare_field *f)
{
    // Destroying the world frees its bodies and the joints outside any group, so the contact group
    // has to be destroyed on its own.
    dJointGroupDestroy(f->contacts);
    dSpaceDestroy(f->space); // destroys the geoms in it
    dWorldDestroy(f->world);
    f->riders.clear();
}

void bare_field_prepare(bare_field *f)
{
    // Reset here and not after the solve, so the count of the last step stays readable.
    f->step_contacts = 0;
    for (const bare_rider &br : f->riders) {
        wheel_contacts(f, br);
        controls(br);
    }
}

void bare_field_solve(bare_field *f)
{
    dWorldStep(f->world, kStep);
    dJointGroupEmpty(f->contacts);
}

void bare_field_step(bare_field *f)
{
    bare_field_prepare(f);
    bare_field_solve(f);
}

std::vector<dBodyID> bare_field_bodies(const bare_field *f)
{
    std::vector<dBodyID> out;
    for (const bare_rider &br : f->riders)
        for (dBodyID b : br.bodies)
            out.push_back(b);
    return out;
}

double bare_field_speed(const bare_field *f)
{
    double s = 0;
    for (const bare_rider &br : f->riders)
        s += frame_speed(br);
    return f->riders.empty() ? 0 : s / (double)f->riders.size();
}
