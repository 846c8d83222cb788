// Guarded forces, torques and joint parameters: ODE aborts on non-finite
// input, so such values are dropped and counted here.
#include <math.h>

#include "sim/rider_private.h"

// Stands between the simulation and ODE: each wrapper tests its numbers and makes the ODE call
// only when all are finite. A refused call is skipped whole, with nothing clamped or replaced, so
// the body gets no push and the joint keeps its earlier parameter. The counter rises by one for
// each refused call.
int sim_dropped_values;

namespace {

int finite_or_drop(float x, float y, float z)
{
    if (isfinite(x) && isfinite(y) && isfinite(z))
        return 1;
    sim_dropped_values++;
    return 0;
}

} // namespace

void sim_add_force(dBodyID b, float x, float y, float z)
{
    if (finite_or_drop(x, y, z))
        dBodyAddForce(b, x, y, z);
}

void sim_add_torque(dBodyID b, float x, float y, float z)
{
    if (finite_or_drop(x, y, z))
        dBodyAddTorque(b, x, y, z);
}

void sim_add_rel_torque(dBodyID b, float x, float y, float z)
{
    if (finite_or_drop(x, y, z))
        dBodyAddRelTorque(b, x, y, z);
}

void sim_add_force_at_pos(dBodyID b, const float f[3], const float p[3])
{
    // The second test runs only if the first passes, so a call with both force and position bad is
    // counted once.
    if (finite_or_drop(f[0], f[1], f[2]) && finite_or_drop(p[0], p[1], p[2]))
        dBodyAddForceAtPos(b, f[0], f[1], f[2], p[0], p[1], p[2]);
}

void sim_add_force_at_rel_pos(dBodyID b, const float f[3], const float p[3])
{
    if (finite_or_drop(f[0], f[1], f[2]) && finite_or_drop(p[0], p[1], p[2]))
        dBodyAddForceAtRelPos(b, f[0], f[1], f[2], p[0], p[1], p[2]);
}

void sim_hinge_param(dJointID j, int param, float value)
{
    // The zeros merely fill the unused places of the three-value test.
    if (finite_or_drop(value, 0, 0))
        dJointSetHingeParam(j, param, value);
}

void sim_slider_param(dJointID j, int param, float value)
{
    if (finite_or_drop(value, 0, 0))
        dJointSetSliderParam(j, param, value);
}

void sim_hinge2_param(dJointID j, int param, float value)
{
    if (finite_or_drop(value, 0, 0))
        dJointSetHinge2Param(j, param, value);
}
