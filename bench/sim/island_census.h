// What the world step is about to solve for a set of bodies: its islands
// (bodies joined by joints other than to the static world) and their
// constraint rows, counted the way ODE's Dantzig stepper counts them (a
// hinge 5 rows plus one when powered or at a stop, a slider likewise, a
// hinge-2 4 plus its stop and motors, an angular motor one per powered
// axis, a contact 1 row without friction and 3 with it). Contact joints
// carry their rows in their user data when they were made by our contact
// code; others count 3. Read just before the world step.
#pragma once

#include <ode/ode.h>

struct island_census {
    int islands;      // islands that hold at least one of the bodies
    int rows;         // constraint rows of their joints
    int contacts;     // contact joints among them
    int largest_rows; // rows of the largest island
};

// Counts the islands and rows of the bodies' joints (count bodies).
island_census island_census_of(const dBodyID *bodies, int count);
// Constraint rows of one joint, as the stepper will count them this step.
int island_joint_rows(dJointID j);
