// Track courses: a course is a closed loop and an open start straight (the
// "spur", from the starting gate into the loop), each a Catmull-Rom curve
// through a table of control points, with jumps, rhythm sections and whoops
// laid along them. From a course definition the builder derives the height
// field, the tile map, the timing gates and the trackside objects.
//
// Units are the world's: feet, x and z over the ground, y up. Arc length s
// runs along a path from its first control point.
#pragma once

#include "tools/databuilder/db.h"

enum { DB_PATH_LOOP = 0, DB_PATH_SPUR = 1, DB_PATH_COUNT = 2 };
static const float DB_SAMPLE_STEP_FT = 2; // ft between path samples

// Height profiles laid along a path.
enum db_feature_kind {
    DB_TABLETOP = 0, // ramp up, flat table, ramp down
    DB_DOUBLE = 1,   // take-off ramp, gap, landing ramp
    DB_BUMPS = 2,    // count rounded bumps (rhythm section, whoops)
};

struct db_point {
    float x, z;
};

struct db_feature {
    int path;
    int kind;
    float s;      // arc length where the feature starts (ft)
    float length; // its whole length along the path (ft)
    float height; // its height above the track bed (ft)
    int count;    // bumps of DB_BUMPS
};

// Width of the track along a path: half width interpolated linearly between
// the rows (s ascending); beyond the last row the last width holds.
struct db_width {
    float s, half_width;
};

struct db_course_def {
    const char *folder;    // track folder name
    const char *long_name; // first line of "desc"
    const char *blurb;     // further "desc" text
    int levels;            // n: side = 2^(n+1) + 1
    float cell;            // cell size (ft)
    float ground_base;     // mean ground height (ft)
    float hills;           // amplitude of the rolling ground (ft)
    float rim;             // height the hills rise to at the world's border (ft)
    float rim_band;        // width of the hills along the border (ft)
    const db_point *loop;  // closed loop control points
    int loop_count;
    const db_point *spur; // start straight; its last point lies on the loop
    int spur_count;
    const db_feature *features;
    int feature_count;
    const db_width *loop_width;
    int loop_width_count;
    const db_width *spur_width;
    int spur_width_count;
    int gates;             // riders of the starting gate
    float gate_spacing;    // ft between neighbouring start positions
    float checkpoint_step; // ft between timing gates
    float sun[3];          // direction toward the sun
};

// A resampled point of a path, DB_SAMPLE_STEP_FT apart.
struct db_sample {
    float x, z;   // centre line
    float tx, tz; // unit tangent
    float s;      // arc length
    float bed;    // track bed height at the centre line (ground + features)
    float half_width;
    float bank;      // slope of the cross section toward the outside of a turn
    float curvature; // smoothed, > 0 turning left (toward +x of the tangent frame)
};

struct db_path {
    db_sample *samples;
    int count;
    float length;
    int closed;
};

// What the builder knows about one track once laid out.
struct db_course {
    const db_course_def *def;
    int side;  // samples per side
    int tiles; // tile map side
    db_path paths[DB_PATH_COUNT];
    float *heights;   // side * side, rows by z
    float *ground;    // the untouched ground, side * side
    float *track;     // per sample: 1 on the riding surface, falling to 0 off it
    uint8_t *tilemap; // tiles * tiles
    float min_height, max_height;
    // loop arc length where the spur joins the loop
    float merge_s;
};

// The light every track is built under: the shading and shadows are baked
// with it and "lighting" names it, so the two agree.
static const float DB_SUN_COLOR[3] = {1.0f, 0.95f, 0.86f};
static const float DB_AMBIENT[3] = {0.42f, 0.44f, 0.5f};
static const float DB_GLOBAL_AMBIENT[3] = {0.28f, 0.28f, 0.32f};
static const float DB_FOG[4] = {0.72f, 0.78f, 0.86f, 0.0006f}; // colour, density

// Loop arc length of the finish line (the lap line), a little past the
// point where the start straight joins.
static const float DB_FINISH_S = 60;
// Spur arc lengths of the start positions and of the start straight's
// timing gates.
static const float DB_GRID_S = 30;

// Timing gates: the loop's, every checkpoint_step or so from the finish
// line on (index 0 is the finish line), then the start straight's.
enum { DB_MAX_CHECKPOINTS = 256 };
struct db_checkpoint {
    float x, y, z; // centre on the track bed
    float dx, dz;  // direction of travel (unit)
    float radius;
    int path;
    float s;
};
struct db_gates {
    db_checkpoint cp[DB_MAX_CHECKPOINTS];
    int count;
    int loop_count; // cp[0 .. loop_count - 1] lie on the loop
};
void db_course_gates(const db_course *c, db_gates *g);

// In-memory shadow per sample (0 none .. 255 full, rows by z), marched
// toward the sun over the heights; malloc'ed, the caller frees it.
uint8_t *db_course_shadows(const db_course *c);

// Unit vector toward the sun of a course.
void db_course_sun(const db_course *c, float out[3]);

// The built-in course definitions, ended by a row with a null folder.
const db_course_def *db_course_defs(void);
// The laid-out course of definition number i (built on first use, kept for
// the run); null for an unknown number.
const db_course *db_course_get(int i);
// Path queries: the sample nearest to arc length s (wrapped on the loop).
const db_sample *db_path_at(const db_path *p, float s);
// Ground height of course c at world (x, z), bilinear over the samples.
float db_course_height(const db_course *c, float x, float z);
