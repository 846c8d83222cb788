// Lighting of height samples from the track's sun and ambient light.
#include <math.h>

#include <gtest/gtest.h>

#include "terrain/terrain.h"
#include "terrain/track.h"

namespace {

TEST(TerrainShade, SunAmbientAndShadow)
{
    terrain *t = current_terrain;
    // Component of a unit vector at 45 degrees, so that the sun vectors built from it have length
    // 1.
    const float r = sqrtf(0.5f);
    const struct {
        const char *what;
        bool slope; // heights rise one cell size per cell in x
        float sun[3];
        uint8_t shadow;
        int expected; // every channel, half intensity
    } cases[] = {
        {"sun overhead", false, {0, 1, 0}, 0, 153}, // (1 + 0.2) / 2 * 255
        {"sun below", false, {0, -1, 0}, 0, 26},    // ambient only
        {"full shadow", false, {0, 1, 0}, 255, 26},
        {"half shadow", false, {0, 1, 0}, 51, 128}, // (0.8 + 0.2) / 2 * 255
        {"low sun", false, {0.5f, 0.8660254f, 0}, 0, 136},
        {"slope facing sun", true, {-r, r, 0}, 0, 153},
        {"slope away", true, {r, r, 0}, 0, 26},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(terrain_init_flat(t, 2, 2.0f, 0.0f));
        // The ramp climbs 2 over a cell of 2, so its unit normal is (-r, r, 0). The dot product
        // with the sun is 1 for the slope facing it and 0 for the slope away.
        for (int i = 0; i < t->side * t->side; i++) {
            if (c.slope)
                t->heights[i] = (float)(i % t->side) * 2.0f;
            t->shadows[i] = c.shadow;
        }
        track_lighting &l = current_lighting;
        for (int k = 0; k < 3; k++) {
            l.sun_vector[k] = c.sun[k];
            l.sun_color[k] = 1.0f;
            l.ambient[k] = 0.2f;
        }
        // Sample 4 is the middle column; the rows near both borders and the middle one must agree,
        // since heights change along x only. For the low sun (0.866 + 0.2) / 2 * 255 gives 136.
        for (int z : {1, 4, 7}) {
            uint8_t rgb[3];
            terrain_shade_vertex(t, 4, z, rgb);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(rgb[k], c.expected, 1) << c.what;
        }
    }
    terrain_free(t);
}

} // namespace
