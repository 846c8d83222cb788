// The bare reference for the simulation benchmarks: the same seven-body
// rider (masses, rest pose, the six joints with their axes and stops, taken
// from a rider the game made) rebuilt with plain ODE in a world of its own
// on a flat plane, with ODE's own sphere-plane collision as its wheels'
// only contacts. Each step it turns the rear wheel at full throttle, springs
// the fork and the shock, holds the steering straight and the frame upright
// with one angular motor; riders are spread far apart and never meet. What
// it costs per step is what ODE alone costs for riders like ours.
#pragma once

#include <ode/ode.h>

#include <vector>

struct rider;

struct bare_rider {
    dBodyID bodies[7];  // in the game rider's body order
    dJointID joints[6]; // in the game rider's joint order
    dGeomID wheels[2];  // spheres of the wheels' outer radius
    float fork_travel, swingarm_travel;
};

struct bare_field {
    dWorldID world;
    dSpaceID space;
    dGeomID ground;
    dJointGroupID contacts;
    std::vector<bare_rider> riders;
    int step_contacts; // contact joints of the last step
};

// n bare copies of the template rider (a rider made by rider_create, left
// untouched) 50 ft apart on the plane, settled for a second; 1 when made.
int bare_field_open(bare_field *f, const rider *model, int n);
// Frees the world and everything in it.
void bare_field_close(bare_field *f);
// Contacts, controls and one world step of 1/128 s.
void bare_field_step(bare_field *f);
// The contacts and controls of a step without the world step (for counting
// what the step will solve); bare_field_step after it would double them.
void bare_field_prepare(bare_field *f);
// The world step and the emptying of the contact group after a prepare.
void bare_field_solve(bare_field *f);
// Every body of the field in order (7 per rider).
std::vector<dBodyID> bare_field_bodies(const bare_field *f);
// Mean frame speed over the field, ft/s.
double bare_field_speed(const bare_field *f);
