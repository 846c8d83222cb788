// Bike table: order, lookup, class rules, curve shapes and display values.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "sim/bike.h"

namespace {

// A key is a model name of lower-case letters, digits and '_', then the
// model year in parentheses unless the model had only one. Settings,
// setups, demo headers ("bike|body|...") and the menus store keys as text,
// so nothing else may appear in one, and it fits the menus' 64-byte field.
bool key_parses(const std::string &key, int *year)
{
    size_t open = key.find('(');
    std::string model = key.substr(0, open);
    if (model.empty() ||
        model.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        return false;
    *year = 0;
    if (open == std::string::npos)
        return true;
    std::string rest = key.substr(open);
    if (rest.size() != 6 || rest[5] != ')' || rest.find_first_not_of("0123456789", 1) != 5)
        return false;
    *year = atoi(rest.c_str() + 1);
    return true;
}

} // namespace

TEST(BikeTable, EveryKeyParsesAndIsUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < BIKE_INFO_COUNT; i++) {
        ASSERT_NE(bike_info_table[i], nullptr) << i;
        std::string key = bike_info_table[i]->name;
        SCOPED_TRACE(key);
        int year = -1;
        EXPECT_TRUE(key_parses(key, &year));
        EXPECT_LT(key.size(), 64u);
        if (year) {
            EXPECT_GE(year, 2006) << "the oldest model year of the line-up";
            EXPECT_LE(year, 2012) << "the newest model year of the line-up";
        }
        EXPECT_TRUE(seen.insert(key).second) << "duplicate key";
    }
    EXPECT_EQ(bike_info_table[BIKE_INFO_COUNT], nullptr) << "the table ends after its rows";
}

TEST(BikeTable, LookupFindsEveryKeyExactly)
{
    for (int i = 0; i < BIKE_INFO_COUNT; i++) {
        const bike_info *row = bike_info_table[i];
        std::string key = row->name;
        SCOPED_TRACE(key);
        EXPECT_EQ(bike_info_lookup(key.c_str()), row);
        std::string upper = key;
        for (char &c : upper)
            c = (char)toupper((unsigned char)c);
        EXPECT_EQ(bike_info_lookup(upper.c_str()), nullptr) << "case matters";
        EXPECT_EQ(bike_info_lookup((key + "x").c_str()), nullptr) << "no prefix match";
        // A shorter name finds only a row whose key it is.
        const bike_info *shorter = bike_info_lookup(key.substr(0, key.size() - 1).c_str());
        if (shorter) {
            EXPECT_EQ(std::string(shorter->name), key.substr(0, key.size() - 1));
        }
    }
    EXPECT_EQ(bike_info_lookup("crf450"), nullptr) << "a model without its year";
    EXPECT_EQ(bike_info_lookup(""), nullptr);
    EXPECT_EQ(bike_info_lookup(nullptr), nullptr);
}

// Row order carries meaning: row 0 is the last-resort fallback, and the
// first row holding "125" or "250f" serves names that hold them. The keys,
// in order, are what saved settings, setups and demos name: renaming or
// moving a row is a deliberate change that updates the digest below (and
// the settings' table of old names).
TEST(BikeTable, KeysAndOrderAreFixed)
{
    EXPECT_STREQ(bike_info_table[0]->name, "crf450(2011)");
    const bike_info *first125 = nullptr, *first250f = nullptr;
    for (int i = BIKE_INFO_COUNT - 1; i >= 0; i--) {
        if (strstr(bike_info_table[i]->name, "125"))
            first125 = bike_info_table[i];
        if (strstr(bike_info_table[i]->name, "250f"))
            first250f = bike_info_table[i];
    }
    ASSERT_NE(first125, nullptr);
    ASSERT_NE(first250f, nullptr);
    EXPECT_STREQ(first125->name, "cr125");
    EXPECT_STREQ(first250f->name, "kx250f(2009)");
    uint64_t digest = 14695981039346656037u; // FNV-1a over the keys, each ended by '\n'
    for (int i = 0; i < BIKE_INFO_COUNT; i++)
        for (char c : std::string(bike_info_table[i]->name) + "\n")
            digest = (digest ^ (uint8_t)c) * 1099511628211u;
    EXPECT_EQ(digest, 0x236d4e2b83a801a1u) << "the keys or their order changed";
}

struct class_rule {
    const char *cls;
    int open_base, zero_lo, zero_hi; // open curve: flat start, zero entry range
};

TEST(BikeTable, EveryRowKeepsItsClassShape)
{
    const class_rule rules[] = {{"450f", 5, 24, 24},
                                {"250", 5, 21, 21},
                                {"250f", 5, 27, 28},
                                {"125", 5, 26, 28},
                                {"50", 1, 26, 26}};
    for (int i = 0; i < BIKE_INFO_COUNT; i++) {
        const bike_info *b = bike_info_table[i];
        SCOPED_TRACE(b->name);
        const class_rule *r = nullptr;
        for (const class_rule &c : rules)
            if (strcmp(c.cls, b->bike_class) == 0)
                r = &c;
        ASSERT_NE(r, nullptr);
        int gears = bike_info_gear_count(b);
        int want = strcmp(b->bike_class, "125") == 0 && strcmp(b->name, "cr125") != 0 ? 6 : 5;
        if (strcmp(b->bike_class, "50") == 0)
            want = 6;
        EXPECT_EQ(gears, want);
        for (int g = gears; g < BIKE_GEARS; g++)
            EXPECT_LE(b->gear_ratios[g], 0);
        for (int g = 1; g < gears; g++)
            EXPECT_LT(b->gear_ratios[g], b->gear_ratios[g - 1]);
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
        for (int k = 0; k < 5; k++)
            EXPECT_EQ(b->torque_open[k], r->open_base);
        int zero = -1, peak = 0;
        for (int k = 0; k < BIKE_TORQUE_ENTRIES; k++) {
            if (zero < 0 && b->torque_open[k] <= 0)
                zero = k;
            if (b->torque_open[k] > b->torque_open[peak])
                peak = k;
        }
        EXPECT_GE(zero, r->zero_lo);
        EXPECT_LE(zero, r->zero_hi);
        EXPECT_EQ(b->torque_open[zero], 0);
        EXPECT_GT(peak, 8);
        EXPECT_LT(peak, zero - 2);
        for (int k = zero + 1; k < BIKE_TORQUE_ENTRIES; k++)
            EXPECT_LT(b->torque_open[k], 0);
        EXPECT_LT(b->downshift_rpm, b->upshift_rpm);
        EXPECT_LT(b->upshift_rpm, b->rev_limit);
        EXPECT_EQ(bike_info_four_stroke(b), b->bike_class[strlen(b->bike_class) - 1] == 'f');
    }
}

TEST(BikeTable, SharedCurvesAndClassColumns)
{
    const bike_info *yz07 = bike_info_lookup("yz250f(2007)");
    const bike_info *se = bike_info_lookup("yz250f_se(2006)");
    EXPECT_EQ(memcmp(yz07->torque_open, se->torque_open, sizeof se->torque_open), 0);
    for (int i = 30; i < 33; i++)
        EXPECT_EQ(memcmp(bike_info_table[29]->torque_open, bike_info_table[i]->torque_open,
                         sizeof se->torque_open),
                  0);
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

TEST(BikeTable, AssetNamesFollowTheModelPrefix)
{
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

TEST(BikeTable, DisplayConversions)
{
    const bike_info *b = bike_info_table[0];
    struct {
        float (*f)(const bike_info *, float);
        float s, want;
    } cases[] = {
        {bike_info_fork_oil_level, 0, 127.0f},
        {bike_info_fork_oil_level, 1, 76.2f},
        {bike_info_fork_oil_level, 7, 76.2f},
        {bike_info_fork_preload, -1, 0},
        {bike_info_fork_preload, 1, 25.4f},
        {bike_info_shock_preload, 1, 8.382f},
        {bike_info_fork_spring_rate, 0, 376.303f * 0.000744082f},
        {bike_info_shock_spring_rate, 1, 5174.16f * 0.00148816f},
    };
    for (auto &c : cases)
        EXPECT_NEAR(c.f(b, c.s), c.want, 0.01f) << c.s;
    EXPECT_EQ(bike_info_front_sprocket(b), 13);
    EXPECT_EQ(bike_info_rear_sprocket(b), 48);
}
