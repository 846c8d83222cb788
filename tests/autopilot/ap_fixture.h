// Small in-memory set-ups for the auto pilot tests: a timing-gate layout
// with a line library, and recordings made in the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "autopilot/autopilot.h"
#include "terrain/track.h"

// Gates along -z, all counted, each its own checkpoint at z = -100 (k + 1):
// first-lap gate k is checkpoint k, normal-lap gate k checkpoint f + k.
inline void ap_gates(int f, int l)
{
    track_state *t = &current_track;
    t->checkpoint_count = f + l;
    for (int k = 0; k < f + l; k++) {
        checkpoint *c = &t->checkpoints[k];
        c->post_a[0] = 0, c->post_a[1] = 0, c->post_a[2] = -100.0f * (k + 1);
        c->post_b[0] = 0, c->post_b[1] = 0, c->post_b[2] = -1;
        c->radius = 20;
    }
    for (int k = 0; k < f + l; k++)
        t->laps[k] = k;
    t->first_lap_count = t->first_lap_counted = f;
    t->normal_lap_count = t->normal_lap_counted = l;
}

inline void ap_no_gates(void)
{
    line_library_free();
    current_track.checkpoint_count = 0;
    current_track.first_lap_count = current_track.normal_lap_count = 0;
    current_track.first_lap_counted = current_track.normal_lap_counted = 0;
}

// n samples from (x0, z0) stepping (dx, dz), at speed v.
inline std::vector<line_sample> ap_line(int n, float x0, float z0, float dx, float dz, float v)
{
    std::vector<line_sample> s;
    for (int i = 0; i < n; i++)
        s.push_back({x0 + dx * i, 0, z0 + dz * i, v, 0});
    return s;
}

inline line_slot *ap_put(int segment, int slot, const std::vector<line_sample> &s, int t1 = 640,
                         int t2 = 1280)
{
    line_slot *l = &line_segment_slots(segment)[slot];
    line_slot_store(l, s.data(), (int)s.size(), t1, t2);
    return l;
}
