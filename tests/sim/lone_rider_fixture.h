// A rider alone, high above flat ground, for tests of the rider's own
// controller pieces (nothing touches him unless the test says so).
#pragma once

#include <gtest/gtest.h>

#include "sim/rider.h"
#include "sim/sim.h"

class LoneRider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, -100.0f), 1); // far below
        sim_state.tick = 10;
        r = rider_create("crf450(2011)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        dJointGroupEmpty(sim_state.contact_group);
        rider_free(r);
    }
    dBodyID body(int i) { return r->rider_bodies[i]; }
    rider *r;
};
