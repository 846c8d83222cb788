// Islands and constraint rows of a set of bodies before the world step.
#include "bench/sim/island_census.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// A stop is in force when the position is at or past it (ODE's limit test).
int at_stop(double lo, double hi, double x) { return lo <= hi && (x <= lo || x >= hi); }

int hinge_rows(dJointID j)
{
    double lo = dJointGetHingeParam(j, dParamLoStop), hi = dJointGetHingeParam(j, dParamHiStop);
    int extra = dJointGetHingeParam(j, dParamFMax) > 0;
    // A hinge angle stays within -pi to pi, so the stops are tested only when at least one lies in
    // that range. Motor and stop share one row, hence the assignment: powered at 0.6 with stops at
    // -0.5 and 0.5 still gives 6 rows.
    if ((lo >= -M_PI || hi <= M_PI) && at_stop(lo, hi, dJointGetHingeAngle(j)))
        extra = 1;
    return 5 + extra;
}

int slider_rows(dJointID j)
{
    double lo = dJointGetSliderParam(j, dParamLoStop), hi = dJointGetSliderParam(j, dParamHiStop);
    int extra =
        dJointGetSliderParam(j, dParamFMax) > 0 || at_stop(lo, hi, dJointGetSliderPosition(j));
    return 5 + extra;
}

int hinge2_rows(dJointID j)
{
    double lo = dJointGetHinge2Param(j, dParamLoStop), hi = dJointGetHinge2Param(j, dParamHiStop);
    // Motor and stop of the first axis share a row, while the second axis adds one for its motor
    // alone, so the result runs from 4 to 6.
    int first = dJointGetHinge2Param(j, dParamFMax) > 0 ||
                ((lo >= -M_PI || hi <= M_PI) && at_stop(lo, hi, dJointGetHinge2Angle1(j)));
    return 4 + first + (dJointGetHinge2Param(j, dParamFMax2) > 0);
}

int amotor_rows(dJointID j)
{
    static const int fmax[3] = {dParamFMax, dParamFMax2, dParamFMax3};
    int n = dJointGetAMotorNumAxes(j), rows = 0;
    for (int i = 0; i < n && i < 3; i++)
        rows += dJointGetAMotorParam(j, fmax[i]) > 0;
    return rows;
}

} // namespace

int island_joint_rows(dJointID j)
{
    switch (dJointGetType(j)) {
    case dJointTypeContact: {
        // The user data pointer holds the number itself, not an address, so null reads as 0 and
        // falls back to 3.
        intptr_t rows = (intptr_t)dJointGetData(j);
        return rows > 0 ? (int)rows : 3;
    }
    case dJointTypeHinge: return hinge_rows(j);
    case dJointTypeSlider: return slider_rows(j);
    case dJointTypeHinge2: return hinge2_rows(j);
    case dJointTypeAMotor: return amotor_rows(j);
    case dJointTypeBall: return 3;
    case dJointTypeFixed: return 6;
    default: return 0;
    }
}

island_census island_census_of(const dBodyID *bodies, int count)
{
    std::unordered_map<dBodyID, int> index;
    for (int i = 0; i < count; i++)
        index.emplace(bodies[i], i);
    std::vector<int> parent(count);
    for (int i = 0; i < count; i++)
        parent[i] = i;
    auto find = [&](int i) {
        // Union-find with path halving: in a chain 3, 2, 1, 0 a search from 3 relinks 3 to 1 and
        // ends at root 0.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Every joint once: from its first body that is one of ours.
    std::vector<std::pair<dJointID, int>> joints;
    for (int i = 0; i < count; i++)
        for (int k = 0; k < dBodyGetNumJoints(bodies[i]); k++) {
            dJointID j = dBodyGetJoint(bodies[i], k);
            dBodyID a = dJointGetBody(j, 0), b = dJointGetBody(j, 1);
            // A joint between two of our bodies is in both their lists; choosing its first body
            // that is ours counts it from one side only.
            dBodyID first = a && index.count(a) ? a : b;
            if (first != bodies[i])
                continue;
            dBodyID other = first == a ? b : a;
            auto o = other ? index.find(other) : index.end();
            // A joint to the static world or to a body outside the set joins no islands, but its
            // rows still count.
            if (o != index.end())
                parent[find(i)] = find(o->second);
            joints.push_back({j, i});
        }
    // Summed only after all the joins, since a root found earlier may have changed. The sums sit
    // at the root's index and stay 0 elsewhere; a body without joints is an island of 0 rows.
    std::vector<int> rows(count, 0), contacts(count, 0), used(count, 0);
    for (int i = 0; i < count; i++)
        used[find(i)] = 1;
    island_census c{};
    for (auto &[j, i] : joints) {
        int root = find(i), n = island_joint_rows(j);
        rows[root] += n;
        c.rows += n;
        if (dJointGetType(j) == dJointTypeContact) {
            contacts[root]++;
            c.contacts++;
        }
    }
    for (int i = 0; i < count; i++) {
        c.islands += used[i];
        c.largest_rows = std::max(c.largest_rows, rows[i]);
    }
    return c;
}
