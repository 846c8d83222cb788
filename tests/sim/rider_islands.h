// Riders joined through contact joints to other riders' bodies, as islands
// of the solver would see them: the largest number of riders in one. Shared
// by the simulation's tests and benchmarks.
#pragma once

#include <ode/ode.h>

#include <algorithm>
#include <vector>

#include "sim/rider.h"

inline int largest_rider_island(rider *const *riders, int n)
{
    std::vector<int> parent(n);
    for (int i = 0; i < n; i++)
        parent[i] = i;
    auto find = [&](int i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    auto owner = [&](dBodyID b) {
        for (int i = 0; i < n; i++)
            for (dBodyID own : riders[i]->rider_bodies)
                if (own == b)
                    return i;
        return -1;
    };
    for (int i = 0; i < n; i++)
        for (dBodyID b : riders[i]->rider_bodies)
            for (int k = 0; k < dBodyGetNumJoints(b); k++) {
                dJointID j = dBodyGetJoint(b, k);
                if (dJointGetType(j) != dJointTypeContact)
                    continue;
                int a = owner(dJointGetBody(j, 0)), c = owner(dJointGetBody(j, 1));
                if (a >= 0 && c >= 0)
                    parent[find(a)] = find(c);
            }
    std::vector<int> size(n, 0);
    int best = 0;
    for (int i = 0; i < n; i++)
        best = std::max(best, ++size[find(i)]);
    return best;
}
