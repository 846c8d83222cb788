// Collision shapes: ".shp" parsing, bound radius, the cache and instances.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "sim/shape.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

std::string temp_dir() { return ts_temp_dir("shape"); }

// A failed write is recorded but doesn't stop the test, and the path comes back either way.
std::string write(const std::string &dir, const char *name, const char *text)
{
    std::string path = dir + "/" + name;
    EXPECT_TRUE(ts_write_file(path, text));
    return path;
}

} // namespace

TEST(Shape, ParsesCountsAndBoundRadius)
{
    std::string dir = temp_dir();
    // The bound is the largest sum of a sphere's distance from the origin and its radius, the
    // fourth number of its line. For offset.shp that is |(3, 4, 0)| + 1 = 6, and for two.shp the
    // larger of 1 + 0.5 and 2 + 0.25. A file with no spheres gives 0. The uneven spacing in
    // offset.shp shows that line breaks don't matter.
    struct {
        const char *file, *text;
        int count;
        float bound;
    } cases[] = {
        {"empty.shp", "0\n", 0, 0},
        {"origin.shp", "1\n0 0 0\n0.5 1 2500 250\n", 1, 0.5f},
        {"offset.shp", "1  3\n4 0   1 0.8 100 10", 1, 6},
        {"two.shp", "2\n0 1 0 0.5 1 1 1\n0 -2 0 0.25 1 1 1\n", 2, 2.25f},
    };
    for (auto &c : cases) {
        std::string path = write(dir, c.file, c.text);
        shape *s = shape_instance(path.c_str());
        ASSERT_NE(s, nullptr) << c.file;
        EXPECT_EQ(s->count, c.count) << c.file;
        EXPECT_FLOAT_EQ(shape_bound_radius(s), c.bound) << c.file;
        EXPECT_STREQ(shape_name(s), path.c_str());
        shape_free(s);
    }
}

TEST(Shape, MalformedFilesAreRefusedAndNotCached)
{
    std::string dir = temp_dir();
    const char *bad[] = {
        "3\n0 0 0 1 1 1 1\n0 0 0 1 1 1 1\n0 0", // ends inside the third sphere
        "-1\n",                                 // negative count
        "99999999\n0 0 0 1 1 1 1\n",            // absurd count
        "x\n",                                  // no count at all
        "1\n0 0 nan 1 1 1 1\n",                 // non-finite centre
    };
    // Each text goes to the same path, so the valid file written there at the end loads only if no
    // refusal was remembered.
    for (const char *text : bad) {
        std::string path = write(dir, "bad.shp", text);
        EXPECT_EQ(shape_instance(path.c_str()), nullptr) << text;
    }
    EXPECT_EQ(shape_instance((dir + "/missing.shp").c_str()), nullptr);
    // Nothing was cached: a repaired file now loads.
    std::string path = write(dir, "bad.shp", "1\n0 0 0 1 1 1 1\n");
    shape *s = shape_instance(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 1);
    shape_free(s);
}

TEST(Shape, InstancesShareTheCachedFileButNotTheirSpheres)
{
    std::string dir = temp_dir();
    std::string path = write(dir, "cached.shp", "1\n1 2 3 0.5 0.7 2500 250\n");
    shape *a = shape_instance(path.c_str());
    // One sphere becomes two on disk, so b->count tells a cached template (1) from a second read
    // (2).
    write(dir, "cached.shp", "2\n0 0 0 1 1 1 1\n0 0 0 1 1 1 1\n"); // not read again
    shape *b = shape_instance(path.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(a->templ, b->templ);
    EXPECT_NE(a->spheres, b->spheres);
    EXPECT_EQ(shape_load(path.c_str()), a->templ);
    // Placing one instance leaves the other and the template alone.
    const float pos[3] = {10, 0, 0}, turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // The matrix is stored by rows and applied before the offset: (1, 2, 3) turns to (-2, 1, 3),
    // then moves to (8, 1, 3). Read by columns it would give (12, -1, 3).
    shape_place(a, pos, turn);
    EXPECT_FLOAT_EQ(a->spheres[0].centre[0], 8);
    EXPECT_FLOAT_EQ(a->spheres[0].centre[1], 1);
    EXPECT_FLOAT_EQ(a->spheres[0].centre[2], 3);
    EXPECT_FLOAT_EQ(a->spheres[0].mu, 0.7f);
    EXPECT_FLOAT_EQ(b->spheres[0].centre[0], 1);
    EXPECT_FLOAT_EQ(a->templ->spheres[0].centre[0], 1);
    shape_free(a);
    shape_free(b);
}
