// Bike table: order, lookup, class rules, curve shapes and display values.
#include <gtest/gtest.h>
#include <string.h>

#include "sim/bike.h"

static const char *const keys[BIKE_INFO_COUNT] = {
    "crf450(2011)", "kx450f(2011)", "rmz450(2011)", "yz450f(2011)",
    "450sxf(2011)", "350sxf(2011)", "250sx(2012)", "cr250(2007)",
    "kx250(2006)", "rm250(2008)", "yz250(2012)", "crf250(2009)",
    "kx250f(2009)", "rmz250(2009)", "yz250f(2009)", "crf250(2008)",
    "kx250f(2008)", "rmz250(2008)", "yz250f(2008)", "cr125", "kx125",
    "rm125", "yz125", "125sx", "crf250(2007)", "kx250f(2007)",
    "rmz250(2007)", "yz250f(2007)", "yz250f_se(2006)", "rs50cr", "rs50kx",
    "rs50rm", "rs50yz"};

TEST(BikeTable, RowsInOrderAndLookupIsExact) {
    for (int i = 0; i < BIKE_INFO_COUNT; i++) {
        ASSERT_STREQ(bike_info_table[i]->name, keys[i]);
        EXPECT_EQ(bike_info_lookup(keys[i]), bike_info_table[i]);
    }
    EXPECT_EQ(bike_info_table[BIKE_INFO_COUNT], nullptr);
    EXPECT_EQ(bike_info_lookup("CRF450(2011)"), nullptr);
    EXPECT_EQ(bike_info_lookup("crf450"), nullptr);
    EXPECT_EQ(bike_info_lookup(nullptr), nullptr);
}

struct class_rule {
    const char *cls;
    int open_base, zero_lo, zero_hi;  // open curve: flat start, zero entry range
};

TEST(BikeTable, EveryRowKeepsItsClassShape) {
    const class_rule rules[] = {
        {"450f", 5, 24, 24}, {"250", 5, 21, 21}, {"250f", 5, 27, 28},
        {"125", 5, 26, 28}, {"50", 1, 26, 26}};
    for (int i = 0; i < BIKE_INFO_COUNT; i++) {
        const bike_info *b = bike_info_table[i];
        SCOPED_TRACE(b->name);
        const class_rule *r = nullptr;
        for (const class_rule &c : rules)
            if (strcmp(c.cls, b->bike_class) == 0) r = &c;
        ASSERT_NE(r, nullptr);
        int gears = bike_info_gear_count(b);
        int want = strcmp(b->bike_class, "125") == 0 && strcmp(b->name, "cr125") != 0 ? 6 : 5;
        if (strcmp(b->bike_class, "50") == 0) want = 6;
        EXPECT_EQ(gears, want);
        for (int g = gears; g < BIKE_GEARS; g++) EXPECT_LE(b->gear_ratios[g], 0);
        for (int g = 1; g < gears; g++) EXPECT_LT(b->gear_ratios[g], b->gear_ratios[g - 1]);
        // Closed curve: 2, 2, 1, 0, then falling steadily below zero.
        EXPECT_EQ(b->torque_closed[0], 2);
        EXPECT_EQ(b->torque_closed[1], 2);
        EXPECT_EQ(b->torque_closed[2], 1);
        EXPECT_EQ(b->torque_closed[3], 0);
        for (int k = 4; k < BIKE_TORQUE_ENTRIES; k++) {
            EXPECT_LT(b->torque_closed[k], 0);
            EXPECT_LE(b->torque_closed[k], b->torque_closed[k - 1]);
        }
        // Open curve: flat start, a peak inside, zero near the rev limit.
        for (int k = 0; k < 5; k++) EXPECT_EQ(b->torque_open[k], r->open_base);
        int zero = -1, peak = 0;
        for (int k = 0; k < BIKE_TORQUE_ENTRIES; k++) {
            if (zero < 0 && b->torque_open[k] <= 0) zero = k;
            if (b->torque_open[k] > b->torque_open[peak]) peak = k;
        }
        EXPECT_GE(zero, r->zero_lo);
        EXPECT_LE(zero, r->zero_hi);
        EXPECT_EQ(b->torque_open[zero], 0);
        EXPECT_GT(peak, 8);
        EXPECT_LT(peak, zero - 2);
        for (int k = zero + 1; k < BIKE_TORQUE_ENTRIES; k++) EXPECT_LT(b->torque_open[k], 0);
        EXPECT_LT(b->downshift_rpm, b->upshift_rpm);
        EXPECT_LT(b->upshift_rpm, b->rev_limit);
        EXPECT_EQ(bike_info_four_stroke(b), b->bike_class[strlen(b->bike_class) - 1] == 'f');
    }
}

TEST(BikeTable, SharedCurvesAndClassColumns) {
    const bike_info *yz07 = bike_info_lookup("yz250f(2007)");
    const bike_info *se = bike_info_lookup("yz250f_se(2006)");
    EXPECT_EQ(memcmp(yz07->torque_open, se->torque_open, sizeof se->torque_open), 0);
    for (int i = 30; i < 33; i++)
        EXPECT_EQ(memcmp(bike_info_table[29]->torque_open, bike_info_table[i]->torque_open,
                         sizeof se->torque_open), 0);
    EXPECT_EQ(bike_info_lookup("rm125")->rev_limit, 13750);
    EXPECT_EQ(bike_info_lookup("rs50rm")->rev_limit, 13750);
    EXPECT_EQ(bike_info_lookup("rs50yz")->rev_limit, 12750);
    EXPECT_FLOAT_EQ(bike_info_lookup("350sxf(2011)")->engine_inertia, 0.00683594f);
    // The crf450 closed curve reaches -23 at its last two entries.
    const bike_info *crf = bike_info_table[0];
    EXPECT_EQ(crf->torque_closed[48], -23);
    EXPECT_EQ(crf->torque_closed[49], -23);
    EXPECT_EQ(crf->torque_closed[6], -2);
    EXPECT_FLOAT_EQ(crf->torque_open[13], 34.6f);
    EXPECT_EQ(crf->torque_open[49], -34);
}

TEST(BikeTable, AssetNamesFollowTheModelPrefix) {
    const bike_info *crf = bike_info_table[0];
    EXPECT_STREQ(crf->assets[BIKE_FRAME_MODEL], "@crf450_frame.rk");
    EXPECT_STREQ(crf->assets[BIKE_RIDER_PLATE_MODEL], "@rider_plate.rk");
    const bike_info *se = bike_info_lookup("yz250f_se(2006)");
    EXPECT_STREQ(se->assets[BIKE_FRAME_MODEL], "@yz250f_frame.rk");
    EXPECT_STREQ(se->assets[BIKE_TEXTURE], "@yz250f_se.png");
    const bike_info *rs = bike_info_lookup("rs50kx");
    EXPECT_STREQ(rs->assets[BIKE_FRONT_PLATE_MODEL], "@kx125_front_plate.rk");
    EXPECT_STREQ(rs->assets[BIKE_TEXTURE], "@kx125.png");
    EXPECT_STREQ(bike_info_lookup("kx250(2006)")->assets[BIKE_SIDE_PLATES_MODEL],
                 "@kx250_side_plates.rk");
}

TEST(BikeTable, DisplayConversions) {
    const bike_info *b = bike_info_table[0];
    struct { float (*f)(const bike_info *, float); float s, want; } cases[] = {
        {bike_info_fork_oil_level, 0, 127.0f},
        {bike_info_fork_oil_level, 1, 76.2f},
        {bike_info_fork_oil_level, 7, 76.2f},
        {bike_info_fork_preload, -1, 0},
        {bike_info_fork_preload, 1, 25.4f},
        {bike_info_shock_preload, 1, 8.382f},
        {bike_info_fork_spring_rate, 0, 376.303f * 0.000744082f},
        {bike_info_shock_spring_rate, 1, 5174.16f * 0.00148816f},
    };
    for (auto &c : cases) EXPECT_NEAR(c.f(b, c.s), c.want, 0.01f) << c.s;
    EXPECT_EQ(bike_info_front_sprocket(b), 13);
    EXPECT_EQ(bike_info_rear_sprocket(b), 48);
}
