// Surface queries against a plane-by-plane computation of the chessboard
// triangulation written independently of the lookup in the library.
#include <math.h>

#include <gtest/gtest.h>

#include "terrain/terrain.h"

namespace {

struct corner {
    int x, z;
};

float clamped(const terrain *t, int x, int z)
{
    int m = t->side - 1;
    x = x < 0 ? 0 : x > m ? m : x;
    z = z < 0 ? 0 : z > m ? m : z;
    return t->heights[z * t->side + x];
}

// Picks the triangle of the cell by geometry: an even cell (ix + iz even) is
// cut from its (0,0) to (1,1) corner, an odd one from (1,0) to (0,1). Points
// on the cut belong to the triangle holding the cell's (0,0) / (1,0) corner.
void reference_triangle(int ix, int iz, double lx, double lz, corner out[3])
{
    if (((ix + iz) & 1) == 0) {
        if (lz <= lx) {
            out[0] = {ix, iz};
            out[1] = {ix + 1, iz};
            out[2] = {ix + 1, iz + 1};
        } else {
            out[0] = {ix, iz};
            out[1] = {ix + 1, iz + 1};
            out[2] = {ix, iz + 1};
        }
    } else {
        if (lx + lz <= 1.0) {
            out[0] = {ix, iz};
            out[1] = {ix + 1, iz};
            out[2] = {ix, iz + 1};
        } else {
            out[0] = {ix + 1, iz};
            out[1] = {ix + 1, iz + 1};
            out[2] = {ix, iz + 1};
        }
    }
}

// Height and slopes of the plane through the triangle's corners (heights read
// clamped, corners at their own grid positions), in double precision.
void reference_plane(const terrain *t, double x, double z, double *h, double *sx, double *sz)
{
    double c = t->cell_size;
    double fx = x / c, fz = z / c;
    int ix = (int)floor(fx), iz = (int)floor(fz);
    corner k[3];
    reference_triangle(ix, iz, fx - ix, fz - iz, k);
    double px[3], pz[3], ph[3];
    for (int i = 0; i < 3; i++) {
        px[i] = k[i].x * c;
        pz[i] = k[i].z * c;
        ph[i] = clamped(t, k[i].x, k[i].z);
    }
    // Solve h = ph0 + sx (x - px0) + sz (z - pz0) through the other corners.
    double a1 = px[1] - px[0], b1 = pz[1] - pz[0], d1 = ph[1] - ph[0];
    double a2 = px[2] - px[0], b2 = pz[2] - pz[0], d2 = ph[2] - ph[0];
    double det = a1 * b2 - a2 * b1;
    *sx = (d1 * b2 - d2 * b1) / det;
    *sz = (a1 * d2 - a2 * d1) / det;
    *h = ph[0] + *sx * (x - px[0]) + *sz * (z - pz[0]);
}

struct HillyTerrain : ::testing::Test {
    terrain *t = current_terrain;
    void SetUp() override
    {
        ASSERT_TRUE(terrain_init_flat(t, 2, 2.5f, 0.0f));
        for (int i = 0; i < t->side * t->side; i++)
            t->heights[i] = (float)((i * 7919) % 23) * 0.75f - 4.0f;
    }
    void TearDown() override { terrain_free(t); }
};

TEST_F(HillyTerrain, HeightAndNormalMatchPlanes)
{
    const float c = t->cell_size;
    // Cells of both parities, interior points, cell edges, the border and
    // points far outside the grid on every side.
    // Normals are only compared off the cell edges, where rounding of x / c
    // may pick either neighbour.
    const struct {
        float x, z;
        bool on_edge;
    } points[] = {
        {0.3f * c, 0.6f * c, false},  {0.7f * c, 0.2f * c, false}, // even cell
        {1.3f * c, 0.6f * c, false},  {1.8f * c, 0.9f * c, false}, // odd cell
        {2.25f * c, 3.5f * c, false}, {5.9f * c, 6.1f * c, false},   {3.0f * c, 2.4f * c, true},
        {4.6f * c, 5.0f * c, true},   {7.99f * c, 7.99f * c, false}, {8.0f * c, 8.0f * c, true},
        {-1000.0f, 3.3f * c, false},  {3.3f * c, -1000.0f, false}, // far outside
        {1000.0f, 2.7f * c, false},   {5.2f * c, 1000.0f, false},    {-500.0f, 900.0f, false},
    };
    for (const auto &pt : points) {
        const float p[2] = {pt.x, pt.z};
        double h, sx, sz;
        reference_plane(t, p[0], p[1], &h, &sx, &sz);
        EXPECT_NEAR(terrain_height_at(t, p[0], p[1]), h, 1e-4) << p[0] << "," << p[1];
        if (pt.on_edge)
            continue;
        float n[3];
        terrain_normal_at(t, p[0], p[1], n);
        EXPECT_FLOAT_EQ(n[1], c * c);
        EXPECT_NEAR(n[0], -sx * c * c, 1e-3) << p[0] << "," << p[1];
        EXPECT_NEAR(n[2], -sz * c * c, 1e-3) << p[0] << "," << p[1];
    }
}

TEST_F(HillyTerrain, SamplesAreExactAndEdgesAgree)
{
    const float c = t->cell_size;
    for (int iz = 0; iz < t->side; iz++)
        for (int ix = 0; ix < t->side; ix++)
            EXPECT_EQ(terrain_height_at(t, ix * c, iz * c), t->heights[iz * t->side + ix]);
    // Along a shared cell edge the two neighbouring triangles give one line.
    for (float s = 0.0f; s <= 1.0f; s += 0.125f) {
        float z = (1.0f + s) * c, x = 3.0f * c;
        double h, sx, sz;
        reference_plane(t, x, z, &h, &sx, &sz);
        EXPECT_NEAR(terrain_height_at(t, x, z), h, 1e-4);
        EXPECT_NEAR(terrain_height_at(t, x - 1e-3f, z), terrain_height_at(t, x + 1e-3f, z), 0.05);
    }
}

TEST_F(HillyTerrain, NonFiniteCoordinatesGiveTheOriginCell)
{
    const float inf = INFINITY, nan = NAN;
    const float cases[][2] = {{nan, 0.0f}, {0.0f, nan}, {inf, -inf}, {nan, nan}};
    for (const auto &p : cases) {
        float h = terrain_height_at(t, p[0], p[1]);
        EXPECT_TRUE(isfinite(h));
        float n[3];
        terrain_normal_at(t, p[0], p[1], n);
        EXPECT_TRUE(isfinite(n[0]) && isfinite(n[2]));
        EXPECT_GT(n[1], 0.0f);
    }
    EXPECT_EQ(terrain_height_at(t, nan, nan), t->heights[0]);
}

TEST(TerrainQuery, FlatGroundAndDefinedEmptyRecord)
{
    terrain *t = current_terrain;
    ASSERT_TRUE(terrain_init_flat(t, 3, 4.0f, 12.5f));
    const float pts[][2] = {{0, 0}, {13.7f, 2.2f}, {-50, 80}, {31.99f, 31.99f}};
    for (const auto &p : pts) {
        EXPECT_FLOAT_EQ(terrain_height_at(t, p[0], p[1]), 12.5f);
        float n[3];
        terrain_normal_at(t, p[0], p[1], n);
        EXPECT_FLOAT_EQ(n[0], 0.0f);
        EXPECT_FLOAT_EQ(n[1], 16.0f);
        EXPECT_FLOAT_EQ(n[2], 0.0f);
    }
    terrain_free(t);
    EXPECT_EQ(terrain_height_at(t, 1, 1), 0.0f);
    EXPECT_EQ(t->camera_cell[0], TERRAIN_NO_CAMERA_CELL);
    EXPECT_EQ(t->ground_texture_size, 128);
}

TEST(TerrainQuery, InitRefusesBadSizes)
{
    terrain *t = current_terrain;
    const struct {
        int n;
        float c, h;
    } bad[] = {{0, 1, 0}, {12, 1, 0}, {4, 0, 0}, {4, -1, 0}, {4, NAN, 0}, {4, 1, INFINITY}};
    for (const auto &b : bad) {
        EXPECT_FALSE(terrain_init_flat(t, b.n, b.c, b.h)) << b.n << " " << b.c;
        EXPECT_EQ(t->heights, nullptr);
    }
}

TEST_F(HillyTerrain, OrientMatrix)
{
    float m[9];
    // Viewer-facing statues: identity whatever the slope.
    terrain_orient_matrix(m, 3.1f, 4.2f, 3.25f);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m[i], i % 4 == 0 ? 1.0f : 0.0f);
    // Upright: up column is (0,1,0), forward turned by yaw.
    const float yaw = -6.3f;
    terrain_orient_matrix(m, 3.1f, 4.2f, yaw);
    EXPECT_NEAR(m[1], 0.0f, 1e-6);
    EXPECT_NEAR(m[4], 1.0f, 1e-6);
    EXPECT_NEAR(m[7], 0.0f, 1e-6);
    EXPECT_NEAR(m[0], cosf(yaw), 1e-5);
    EXPECT_NEAR(m[6], -sinf(yaw), 1e-5);
    // On a slope the up column follows the ground and the matrix stays a
    // rotation (orthonormal columns).
    terrain_orient_matrix(m, 7.3f, 9.9f, 0.4f);
    float upn[3] = {m[1], m[4], m[7]};
    float h0 = terrain_height_at(t, 7.3f, 9.9f);
    float gx = terrain_height_at(t, 8.3f, 9.9f) - h0, gz = terrain_height_at(t, 7.3f, 10.9f) - h0;
    float len = sqrtf(gx * gx + 1 + gz * gz);
    EXPECT_NEAR(upn[0], -gx / len, 1e-5);
    EXPECT_NEAR(upn[1], 1 / len, 1e-5);
    EXPECT_NEAR(upn[2], -gz / len, 1e-5);
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            float dot = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5);
        }
}

} // namespace
