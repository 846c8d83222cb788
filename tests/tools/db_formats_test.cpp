// What the data builder writes, read back with the game's own readers:
// models, shapes, images, fonts, the bike table's assets, terrains and whole
// tracks. The data folder is the one the build made.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "base/font.h"
#include "base/fs.h"
#include "base/image.h"
#include "base/model.h"
#include "base/stream.h"
#include "game/rules/series.h"
#include "game/shell/shell_lists.h"
#include "sim/bike.h"
#include "sim/shape.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_wiring.h"

namespace {

const char *kData = TRELVANE_BINARY_DIR "/data";

bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}


class GameData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "formats", kData));
        home_ = folders.home;
        log_ = home_ + "/log.txt";
        setenv("WENK_LOGFILE", log_.c_str(), 1);
        fs_shutdown();
    }
    void TearDown() override { fs_shutdown(); }
    // Names (without a final ".gz") of the data files ending in suffix.
    std::vector<std::string> data_files(const char *suffix)
    {
        std::vector<std::string> out;
        for (const char *const *p = fs_list(); *p; p++) {
            std::string n = *p;
            if (ends_with(n, ".gz"))
                n.resize(n.size() - 3);
            if (ends_with(n, suffix))
                out.push_back(n);
        }
        return out;
    }
    std::string log_text() { return ts_read_file(log_); }
    std::string home_, log_;
};

// Every model reads, and its triangles wind counter-clockwise seen from
// the side its normals point to (so back-face culling keeps the outside).
TEST_F(GameData, ModelsReadWithOutwardWinding)
{
    std::vector<std::string> models = data_files(".rk");
    ASSERT_GT(models.size(), 100u);
    for (const std::string &name : models) {
        mesh *m = model_read(("@" + name).c_str());
        ASSERT_NE(m, nullptr) << name;
        int good = 0, total = 0;
        for (mesh *p = m; p; p = p->next) {
            ASSERT_GT(p->triangle_count, 0) << name;
            for (int t = 0; t < p->triangle_count; t++) {
                const int32_t *ix = &p->indices[3 * t];
                const float *a = &p->positions[3 * ix[0]], *b = &p->positions[3 * ix[1]],
                            *c = &p->positions[3 * ix[2]];
                float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                      e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
                if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 1e-12f)
                    continue;
                float d = 0;
                for (int k = 0; k < 3; k++)
                    for (int j = 0; j < 3; j++)
                        d += n[j] * p->normals[3 * ix[k] + j];
                total++;
                good += d > 0;
            }
            if (p->bone_count) {
                EXPECT_EQ(p->bone_count, 9) << name;
                for (int v = 0; v < p->vertex_count; v++) {
                    float sum = 0;
                    for (int k = 0; k < p->bone_count; k++)
                        sum += p->weights[v * p->bone_count + k];
                    ASSERT_NEAR(sum, 1.0f, 1e-3f) << name << " vertex " << v;
                }
            }
        }
        EXPECT_GE(good, total * 98 / 100)
            << name << ": " << total - good << " of " << total << " inward";
        model_free_meshes(m);
    }
}

// The main parts carry lower-detail models, the first taking over at 16 ft.
TEST_F(GameData, MainPartsHaveDetailLevels)
{
    for (const char *name :
         {"@crf450_frame.rk", "@front_wheel.rk", "@rear_wheel.rk", "@rider_body.rk"}) {
        mesh *m = model_load(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_NE(m->next_detail, nullptr) << name;
        EXPECT_FLOAT_EQ(m->next_detail->switch_distance, 16.0f) << name;
        EXPECT_LT(m->next_detail->triangle_count, m->triangle_count) << name;
    }
}

// Every asset name of every bike row exists and reads with its reader; the
// bike parts and the rider collide as several spheres, not one.
TEST_F(GameData, EveryBikeRowFindsItsAssets)
{
    for (int r = 0; bike_info_table[r]; r++) {
        const bike_info *b = bike_info_table[r];
        for (int a = 0; a < BIKE_ASSET_COUNT; a++) {
            const char *name = b->assets[a];
            if (!name)
                continue;
            std::string n = name;
            if (ends_with(n, ".rk")) {
                mesh *m = model_read(name);
                EXPECT_NE(m, nullptr) << b->name << " " << n;
                if (m)
                    model_free_meshes(m);
            } else if (ends_with(n, ".shp")) {
                shape *s = shape_instance(name);
                ASSERT_NE(s, nullptr) << b->name << " " << n;
                EXPECT_GT(s->count, 3) << n;
                shape_free(s);
            } else {
                mip_pyramid *px = 0;
                int w = 0, h = 0;
                EXPECT_EQ(img_load_rgba(name, &px, &w, &h), 1) << b->name << " " << n;
                free(px);
            }
        }
    }
}

// Every picture reads, with power-of-two sides (so no texture is resampled).
TEST_F(GameData, ImagesReadWithPowerOfTwoSides)
{
    auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    for (const char *suffix : {".png", ".ppm"}) {
        for (const std::string &name : data_files(suffix)) {
            if (name.find('/') != std::string::npos)
                continue; // track files are checked with their tracks
            mip_pyramid *px = 0;
            int w = 0, h = 0, ch = 0;
            char *opts = 0;
            int ok;
            if (ends_with(name, ".png")) {
                ok = img_read_png(("@" + name).c_str(), &px, &w, &h, &ch, &opts);
            } else {
                stream *s = fs_open(("@" + name).c_str(), "rb");
                ASSERT_NE(s, nullptr) << name;
                ok = img_read_rgb_stream(s, &px, &w, &h);
                fs_close(s);
            }
            EXPECT_EQ(ok, 1) << name;
            EXPECT_TRUE(pow2(w) && pow2(h)) << name << " " << w << "x" << h;
            free(px);
            free(opts);
        }
    }
}

// The fonts' grids give every character of their lists a cell of its own.
TEST_F(GameData, FontsHoldEveryCharacter)
{
    struct {
        const char *name;
        std::string chars;
    } rows[] = {{"@font.png", ""},
                {"@numbers.png", "0123456789"},
                {"@numbers-condensed.png", "0123456789"}};
    for (int c = 0x21; c <= 0x7e; c++)
        rows[0].chars += (char)c;
    for (auto &r : rows) {
        static font f;
        memset(&f, 0, sizeof f);
        ASSERT_EQ(font_load(&f, r.name, r.chars.c_str()), 1) << r.name;
        for (unsigned char c : r.chars) {
            const float *q = f.rectangles[c];
            EXPECT_GT(q[2], q[0]) << r.name << " '" << c << "'";
            EXPECT_GT(q[3], q[1]) << r.name << " '" << c << "'";
            EXPECT_GT(f.advances[c], 0.1f) << r.name << " '" << c << "'";
            EXPECT_LT(f.advances[c], 1.5f) << r.name << " '" << c << "'";
        }
        free(f.pixels);
    }
}

struct track_row {
    const char *folder;
    const char *long_name; // first line of "desc"
    int side;
    int gates;
};
const track_row kTracks[] = {{"rabbithill", "Rabbit Hill", 513, 40},
                             {"tinytrack", "Tiny Track", 257, 8}};

TEST_F(GameData, TrackDescriptionsStartWithTheLongName)
{
    for (const track_row &r : kTracks) {
        std::string desc = ts_read_file(std::string(kData) + "/" + r.folder + "/desc");
        EXPECT_EQ(desc.substr(0, desc.find('\n')), r.long_name) << r.folder;
    }
}

// The Points Series screen has a season to race: every shipped series
// loads through the game's own reader and races the shipped tracks.
static int shipped_track(const char *dir)
{
    static char *dirs[2] = {(char *)kTracks[0].folder, (char *)kTracks[1].folder};
    static track_list tracks = {2, dirs, dirs};
    return track_list_find(&tracks, dir);
}

TEST_F(GameData, SeriesRaceTheShippedTracks)
{
    ASSERT_EQ(series_load_from(fs_list(), shipped_track), 1);
    ASSERT_GE(series_tab.count, 1);
    for (int i = 0; i < series_tab.count; i++) {
        const series &s = series_tab.list[i];
        EXPECT_GT(s.robots, 0) << s.name;
        EXPECT_GT(s.event_count, 1) << s.name;
        for (int e = 0; e < s.event_count; e++)
            EXPECT_GE(s.events[e].track, 0) << s.name << " event " << e;
    }
    series_free_all();
}

TEST_F(GameData, TerrainsLoad)
{
    for (const track_row &r : kTracks) {
        static terrain t;
        terrain_reset(&t);
        ASSERT_EQ(terrain_load(&t, ("@" + std::string(r.folder)).c_str(), 1), 1) << r.folder;
        EXPECT_EQ(t.side, r.side);
        EXPECT_EQ(t.tile_count, 18);
        EXPECT_LT(t.min_height, t.max_height);
        // dirt 0, grass 1, their alternate looks 2 and 3, then the transitions
        // from dirt to grass by corner mask 1..14, as the tile names say
        for (int i = 0; i < t.tile_count; i++) {
            EXPECT_NE(t.tile_pixels[i], nullptr) << r.folder << " tile " << i;
            uint32_t want =
                i < 4 ? (uint32_t)((i % 2) << 16 | (i % 2) << 8) : (uint32_t)(1 << 8 | (i - 3));
            EXPECT_EQ(t.tile_codes[i], want) << r.folder << " tile " << i;
        }
        terrain_free(&t);
    }
    std::string log = log_text();
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
}

TEST_F(GameData, TracksLoadWithGatesStatuesAndStableDigest)
{
    ts_wire();
    for (const track_row &r : kTracks) {
        uint8_t first[TRACK_DIGEST_SIZE];
        for (int pass = 0; pass < 2; pass++) {
            char folder[64], long_name[128];
            snprintf(folder, sizeof folder, "%s", r.folder);
            ASSERT_EQ(track_load(folder, long_name, sizeof long_name), 1) << r.folder;
            EXPECT_EQ(current_track.start_gate_count, r.gates) << r.folder;
            EXPECT_GT(current_track.checkpoint_count, 3) << r.folder;
            EXPECT_GT(current_track.first_lap_counted, current_track.normal_lap_counted - 1)
                << r.folder;
            EXPECT_GT(current_track.normal_lap_counted, 3) << r.folder;
            int statues = current_track.statues.count, with_shapes = 0;
            for (int i = 0; i < statues; i++)
                with_shapes += ((statue *)current_track.statues.items)[i].shp != nullptr;
            EXPECT_GT(statues, r.gates) << r.folder;
            EXPECT_EQ(with_shapes, statues) << r.folder;
            if (pass == 0)
                memcpy(first, track_digest, sizeof first);
            else
                EXPECT_EQ(memcmp(first, track_digest, sizeof first), 0) << r.folder;
            track_free();
        }
    }
    std::string log = log_text();
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

// The course between two gates, as the curve through their centres along
// their directions, at u in 0..1.
void course_between(const checkpoint &a, const checkpoint &b, float u, float out[2])
{
    float d = hypotf(b.post_a[0] - a.post_a[0], b.post_a[2] - a.post_a[2]);
    float h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
    float h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
    for (int k = 0; k < 2; k++) {
        int i = k * 2;
        out[k] =
            h00 * a.post_a[i] + h10 * d * a.post_b[i] + h01 * b.post_a[i] + h11 * d * b.post_b[i];
    }
}

class DefaultTrack : public GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        ts_wire();
        char folder[] = "rabbithill", long_name[128];
        ASSERT_EQ(track_load(folder, long_name, sizeof long_name), 1);
    }
    void TearDown() override
    {
        track_free();
        GameData::TearDown();
    }
    const checkpoint &lap_gate(int i)
    {
        const track_state &t = current_track;
        return t.checkpoints[t.laps[t.first_lap_count + i % t.normal_lap_count] % 100000];
    }
};

// A lap of a little over half a mile, timed by gates about every 100 ft and
// at the deepest point of each tight turn, each gate on the course in its
// direction: a rider steering from gate to gate keeps to the course instead
// of cutting a hairpin across its infield.
TEST_F(DefaultTrack, GatesFollowTheCourse)
{
    float lap = 0;
    for (int i = 0; i < current_track.normal_lap_count; i++) {
        const checkpoint &a = lap_gate(i), &b = lap_gate(i + 1);
        float dx = b.post_a[0] - a.post_a[0], dz = b.post_a[2] - a.post_a[2], d = hypotf(dx, dz);
        EXPECT_GT(d, 25) << "gate " << i;
        EXPECT_LT(d, 150) << "gate " << i;
        // the next gate lies ahead of this one's direction
        EXPECT_GT(dx * a.post_b[0] + dz * a.post_b[2], 0) << i;
        float worst = 0;
        for (int k = 1; k < 20; k++) {
            float p[2];
            course_between(a, b, k / 20.0f, p);
            worst = fmaxf(worst, fabsf((p[0] - a.post_a[0]) * dz - (p[1] - a.post_a[2]) * dx) / d);
        }
        EXPECT_LT(worst, 10) << "gate " << i;
        lap += d;
    }
    EXPECT_GT(lap, 2400);
    EXPECT_LT(lap, 3600);
}

// Every banner turns its printed face (the model's +z side; from behind
// the text reads mirrored) toward the nearest stretch of the course: the
// start positions and the curves through the gates of both laps.
TEST_F(DefaultTrack, BannersFaceTheCourse)
{
    const track_state &t = current_track;
    std::vector<std::array<float, 2>> course;
    for (int i = 0; i < t.start_gate_count; i++)
        course.push_back({t.start_gates[i].x, t.start_gates[i].z});
    int entries = t.first_lap_count + t.normal_lap_count;
    for (int i = 0; i + 1 < entries; i++) {
        const checkpoint &a = t.checkpoints[t.laps[i] % 100000],
                         &b = t.checkpoints[t.laps[i + 1] % 100000];
        for (int k = 0; k < 20; k++) {
            float p[2];
            course_between(a, b, k / 20.0f, p);
            course.push_back({p[0], p[1]});
        }
    }
    int banners = 0;
    for (int i = 0; i < t.statues.count; i++) {
        const statue *s = (const statue *)util_array_at(&t.statues, i);
        if (!s->model_name || !strstr(s->model_name, "banner"))
            continue;
        banners++;
        float best = 1e30f, to[2] = {0, 0};
        for (const auto &p : course) {
            float dx = p[0] - s->x, dz = p[1] - s->z, d = dx * dx + dz * dz;
            if (d < best)
                best = d, to[0] = dx, to[1] = dz;
        }
        // The face's direction: the orientation's third column.
        EXPECT_GT(s->orientation[2] * to[0] + s->orientation[8] * to[1], 0)
            << "banner at " << s->x << " " << s->z << " turns its back to the course";
    }
    EXPECT_GE(banners, 2);
}

// Across a whole lap, over the riding surface and its edges (18 ft either
// side of the course), the ground rises at most 1.5 ft in a foot, the
// steepest jump face included: where the start straight runs beside the last
// hairpin the two meet without a step.
TEST_F(DefaultTrack, RidingSurfaceHasNoStep)
{
    float worst = 0, wx = 0, wz = 0;
    for (int i = 0; i < current_track.normal_lap_count; i++) {
        const checkpoint &a = lap_gate(i), &b = lap_gate(i + 1);
        for (int k = 0; k < 100; k++) {
            float p[2], q[2];
            course_between(a, b, k / 100.0f, p);
            course_between(a, b, (k + 1) / 100.0f, q);
            float tx = q[0] - p[0], tz = q[1] - p[1], l = hypotf(tx, tz);
            ASSERT_GT(l, 0);
            for (float o = -18; o <= 18; o += 2) {
                float x = p[0] - tz / l * o, z = p[1] + tx / l * o;
                float h = terrain_height_at(current_terrain, x, z);
                for (int dir = 0; dir < 2; dir++) {
                    float nx = x + (dir ? 1 : 0), nz = z + (dir ? 0 : 1);
                    float step = fabsf(terrain_height_at(current_terrain, nx, nz) - h);
                    if (step > worst)
                        worst = step, wx = x, wz = z;
                }
            }
        }
    }
    EXPECT_LT(worst, 1.5f) << "at " << wx << " " << wz;
}

} // namespace
