// The built-in bike table: common geometry, per-class columns and the
// torque curves, all built at compile time into constant rows.
#include "sim/bike.h"

#include <string.h>

namespace {

// What tells one row from another. Curves are described by their shape:
// a flat start at open_base, a smooth rise to open_peak at peak_entry, a
// gentle fall to about 0.58 of the peak just before zero_entry, zero there,
// then from -10 down by 1 per entry. The closed curve runs 2, 2, 1, 0 and
// then falls steadily to -closed_end at entry 49.
struct row_spec {
    const char *key, *cls;
    const char *assets[BIKE_ASSET_COUNT];
    float frame_mass, fork_mass;
    float fork_spring[2], fork_rebound;
    float swingarm_mass;
    float shock_spring[2], shock_rebound;
    float primary, front, rear;
    float gears[BIKE_GEARS];
    float inertia;
    float clutch[2];
    float rpm[3]; // downshift, upshift, rev limit
    float rider_mass;
    float open_base, open_peak;
    int peak_entry, zero_entry;
    float closed_end;
    const float *open_literal; // replaces the shaped open curve when set
};

#define BIKE_ASSETS(P, T)                                                                          \
    {                                                                                              \
        "@" P "_frame.rk", "@generic_frame.shp", "@" T ".png", "@" P "_fork_upper.rk",             \
            "@generic_fork_upper.shp", "@" P "_fork_lower.rk", "@generic_fork_lower.shp",          \
            "@" P "_swingarm.rk", "@generic_swingarm.shp", "@front_wheel.rk", "@front_wheel.shp",  \
            "@rear_wheel.rk", "@rear_wheel.shp", "@wheels.png", "@rider_head.rk",                  \
            "@rider_head.png", "@rider_body.rk", "@rider_body_fp.rk", "@generic_rider.shp",        \
            "@rider_body.png", "@" P "_side_plates.rk", "@" P "_front_plate.rk", "@rider_plate.rk" \
    }

constexpr float crf450_open[BIKE_TORQUE_ENTRIES] = {
    5,     5,   5,     5,     5,     8,     11,    14.1f, 22.2f, 22.5f, 28.1f, 32.7f, 33.5f,
    34.6f, 34,  33.2f, 32.2f, 31.1f, 29.3f, 27.3f, 26.2f, 24.7f, 22,    20,    0,     -10,
    -11,   -12, -13,   -14,   -15,   -16,   -17,   -18,   -19,   -20,   -21,   -22,   -23,
    -24,   -25, -26,   -27,   -28,   -29,   -30,   -31,   -32,   -33,   -34};

// Class columns shared by most rows of a class.
#define C450 4.735f, 0.703125f, {376.303f, 913.878f}, 32, 0.5025f, {2486.29f, 5174.16f}, 650
#define C250 4.36562f, 0.75375f, {322.545f, 860.12f}, 30, 0.589375f, {2083.1f, 4770.98f}, 600
#define C250F 4.24f, 0.703125f, {335.984f, 873.56f}, 30, 0.504375f, {2217.5f, 4905.37f}, 600
#define C125 3.65375f, 0.739688f, {322.545f, 860.12f}, 30, 0.541875f, {1814.32f, 4502.19f}, 600
#define C50 3.34125f, 0.739688f, {309.106f, 846.681f}, 30, 0.541875f, {1814.32f, 4502.19f}, 600
// clang-format off
#define CLUTCH {7500, 0.75f}
// clang-format on
#define R450 {6000, 10500, 12000}, 5.46875f
#define R250 {6000, 9000, 10500}, 5.46875f
#define R250F {8000, 12500, 13250}, 4.6875f
#define R125 {9400, 12000, 12750}, 4.6875f
#define R125RM {9400, 12000, 13750}, 4.6875f
#define I450 0.0088501f
#define I250 0.00683594f
#define IF250 0.00488281f
#define I125 0.00488281f
#define G50 \
    3.71429f, 12, 55, {3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f}, 0.00119358f, { 1200, 1 }
#define T50 1, 5.2f, 20, 26, 6, nullptr

constexpr row_spec specs[BIKE_INFO_COUNT] = {
    {"crf450(2011)",
     "450f",
     BIKE_ASSETS("crf450", "crf450"),
     C450,
     2.73913f,
     13,
     48,
     {1.8f, 1.47059f, 1.23529f, 1.05f, 0.909091f, -1},
     I450,
     CLUTCH,
     R450,
     5,
     34.6f,
     13,
     24,
     23,
     crf450_open},
    {"kx450f(2011)",
     "450f",
     BIKE_ASSETS("kx450f", "kx450f"),
     C450,
     2.27273f,
     13,
     50,
     {2.14286f, 1.73333f, 1.4375f, 1.22222f, 1.04762f, -1},
     I450,
     CLUTCH,
     R450,
     5,
     35.5f,
     13,
     24,
     23,
     nullptr},
    {"rmz450(2011)",
     "450f",
     BIKE_ASSETS("rmz450", "rmz450"),
     C450,
     2.4f,
     13,
     49,
     {1.92857f, 1.5625f, 1.29412f, 1.1f, 0.95f, -1},
     I450,
     CLUTCH,
     R450,
     5,
     34,
     14,
     24,
     22,
     nullptr},
    {"yz450f(2011)",
     "450f",
     BIKE_ASSETS("yz450f", "yz450f"),
     C450,
     2.65217f,
     13,
     48,
     {1.85714f, 1.5f, 1.25f, 1.04762f, 0.90909f, -1},
     I450,
     CLUTCH,
     R450,
     5,
     36,
     12,
     24,
     24,
     nullptr},
    {"450sxf(2011)",
     "450f",
     BIKE_ASSETS("450sxf", "450sxf"),
     C450,
     2.55172f,
     13,
     48,
     {1.875f, 1.5f, 1.25f, 1.05263f, 0.91304f, -1},
     I450,
     CLUTCH,
     R450,
     5,
     35,
     14,
     24,
     22,
     nullptr},
    {"350sxf(2011)",
     "450f",
     BIKE_ASSETS("350sxf", "350sxf"),
     C450,
     2.95652f,
     13,
     50,
     {2.0f, 1.6f, 1.33333f, 1.13636f, 0.95833f, -1},
     I250,
     CLUTCH,
     R450,
     5,
     27.5f,
     16,
     24,
     19,
     nullptr},
    {"250sx(2012)",
     "250",
     BIKE_ASSETS("250sx", "250sx"),
     C250,
     2.76923f,
     13,
     48,
     {2, 1.6f, 1.33333f, 1.14286f, 0.954545f, -1},
     I250,
     CLUTCH,
     R250,
     5,
     30,
     15,
     21,
     12,
     nullptr},
    {"cr250(2007)",
     "250",
     BIKE_ASSETS("cr250", "cr250"),
     C250,
     2.85f,
     13,
     49,
     {1.92857f, 1.53333f, 1.27778f, 1.1f, 0.95238f, -1},
     I250,
     CLUTCH,
     R250,
     5,
     29.5f,
     16,
     21,
     12,
     nullptr},
    {"kx250(2006)",
     "250",
     BIKE_ASSETS("kx250", "kx250"),
     C250,
     2.95f,
     13,
     49,
     {2, 1.625f, 1.33333f, 1.125f, 0.95455f, -1},
     I250,
     CLUTCH,
     R250,
     5,
     29,
     15,
     21,
     11,
     nullptr},
    {"rm250(2008)",
     "250",
     BIKE_ASSETS("rm250", "rm250"),
     C250,
     2.88f,
     13,
     50,
     {2, 1.58824f, 1.3125f, 1.125f, 0.95833f, -1},
     I250,
     CLUTCH,
     R250,
     5,
     30.5f,
     16,
     21,
     12,
     nullptr},
    {"yz250(2012)",
     "250",
     BIKE_ASSETS("yz250", "yz250"),
     C250,
     3.0f,
     13,
     48,
     {1.93333f, 1.6f, 1.31579f, 1.13333f, 0.95833f, -1},
     I250,
     CLUTCH,
     R250,
     5,
     31,
     15,
     21,
     13,
     nullptr},
    {"crf250(2009)",
     "250f",
     BIKE_ASSETS("crf250", "crf250"),
     C250F,
     3.16667f,
     13,
     51,
     {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.5f,
     19,
     27,
     16,
     nullptr},
    {"kx250f(2009)",
     "250f",
     BIKE_ASSETS("kx250f", "kx250f"),
     C250F,
     3.35294f,
     13,
     50,
     {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.8f,
     20,
     28,
     16,
     nullptr},
    {"rmz250(2009)",
     "250f",
     BIKE_ASSETS("rmz250", "rmz250"),
     C250F,
     3.35294f,
     13,
     49,
     {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.2f,
     19,
     28,
     15,
     nullptr},
    {"yz250f(2009)",
     "250f",
     BIKE_ASSETS("yz250f", "yz250f"),
     C250F,
     3.35294f,
     13,
     49,
     {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     21,
     19,
     27,
     17,
     nullptr},
    {"crf250(2008)",
     "250f",
     BIKE_ASSETS("crf250", "crf250"),
     C250F,
     3.16667f,
     13,
     51,
     {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.2f,
     19,
     27,
     16,
     nullptr},
    {"kx250f(2008)",
     "250f",
     BIKE_ASSETS("kx250f", "kx250f"),
     C250F,
     3.35294f,
     13,
     50,
     {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.5f,
     20,
     28,
     16,
     nullptr},
    {"rmz250(2008)",
     "250f",
     BIKE_ASSETS("rmz250", "rmz250"),
     C250F,
     3.35294f,
     13,
     49,
     {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     19.9f,
     19,
     28,
     15,
     nullptr},
    {"yz250f(2008)",
     "250f",
     BIKE_ASSETS("yz250f", "yz250f"),
     C250F,
     3.35294f,
     13,
     49,
     {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.7f,
     19,
     27,
     17,
     nullptr},
    {"cr125",
     "125",
     BIKE_ASSETS("cr125", "cr125"),
     C125,
     3.3f,
     13,
     50,
     {2.46154f, 1.88235f, 1.5f, 1.27273f, 1.1f, -1},
     I125,
     CLUTCH,
     R125,
     5,
     14.5f,
     21,
     26,
     9,
     nullptr},
    {"kx125",
     "125",
     BIKE_ASSETS("kx125", "kx125"),
     C125,
     3.2f,
     13,
     51,
     {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1},
     I125,
     CLUTCH,
     R125,
     5,
     15,
     21,
     26,
     10,
     nullptr},
    {"rm125",
     "125",
     BIKE_ASSETS("rm125", "rm125"),
     C125,
     3.3f,
     13,
     49,
     {2.33333f, 1.8125f, 1.5f, 1.27778f, 1.125f, 1},
     I125,
     CLUTCH,
     R125RM,
     5,
     14.8f,
     22,
     28,
     10,
     nullptr},
    {"yz125",
     "125",
     BIKE_ASSETS("yz125", "yz125"),
     C125,
     3.30769f,
     13,
     49,
     {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1},
     I125,
     CLUTCH,
     R125,
     5,
     15.3f,
     21,
     26,
     10,
     nullptr},
    {"125sx",
     "125",
     BIKE_ASSETS("125sx", "125sx"),
     C125,
     3.25f,
     13,
     50,
     {2.25f, 1.8f, 1.5f, 1.3f, 1.13636f, 1},
     I125,
     CLUTCH,
     R125,
     5,
     15.6f,
     21,
     26,
     10,
     nullptr},
    {"crf250(2007)",
     "250f",
     BIKE_ASSETS("crf250", "crf250"),
     C250F,
     3.16667f,
     13,
     51,
     {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     19.9f,
     19,
     27,
     16,
     nullptr},
    {"kx250f(2007)",
     "250f",
     BIKE_ASSETS("kx250f", "kx250f"),
     C250F,
     3.35294f,
     13,
     50,
     {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.2f,
     20,
     28,
     16,
     nullptr},
    {"rmz250(2007)",
     "250f",
     BIKE_ASSETS("rmz250", "rmz250"),
     C250F,
     3.35294f,
     13,
     49,
     {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     19.6f,
     19,
     28,
     15,
     nullptr},
    {"yz250f(2007)",
     "250f",
     BIKE_ASSETS("yz250f", "yz250f"),
     C250F,
     3.35294f,
     13,
     49,
     {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.4f,
     19,
     27,
     17,
     nullptr},
    {"yz250f_se(2006)",
     "250f",
     BIKE_ASSETS("yz250f", "yz250f_se"),
     C250F,
     3.35294f,
     13,
     49,
     {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
     IF250,
     CLUTCH,
     R250F,
     5,
     20.4f,
     19,
     27,
     17,
     nullptr},
    {"rs50cr", "50", BIKE_ASSETS("cr125", "cr125"), C50, G50, R125, T50},
    {"rs50kx", "50", BIKE_ASSETS("kx125", "kx125"), C50, G50, R125, T50},
    {"rs50rm", "50", BIKE_ASSETS("rm125", "rm125"), C50, G50, R125RM, T50},
    {"rs50yz", "50", BIKE_ASSETS("yz125", "yz125"), C50, G50, R125, T50},
};

constexpr float ceil_pos(float x)
{
    int t = (int)x;
    return (float)t < x ? (float)(t + 1) : (float)t;
}

constexpr void make_curves(bike_info &b, const row_spec &s)
{
    const float start[4] = {2, 2, 1, 0};
    for (int i = 0; i < BIKE_TORQUE_ENTRIES; i++) {
        b.torque_closed[i] = i < 4 ? start[i] : -ceil_pos((float)(i - 3) * s.closed_end / 46.0f);
        float o;
        if (s.open_literal) {
            o = s.open_literal[i];
        } else if (i <= 4) {
            o = s.open_base;
        } else if (i <= s.peak_entry) {
            float t = (float)(i - 4) / (float)(s.peak_entry - 4);
            o = s.open_base + (s.open_peak - s.open_base) * t * t * (3 - 2 * t);
        } else if (i < s.zero_entry) {
            float t = (float)(i - s.peak_entry) / (float)(s.zero_entry - 1 - s.peak_entry);
            o = s.open_peak * (1 - 0.42f * t * t);
        } else if (i == s.zero_entry) {
            o = 0;
        } else {
            o = -10.0f - (float)(i - s.zero_entry - 1);
        }
        b.torque_open[i] = o;
    }
}

constexpr void set3(float *d, float x, float y, float z)
{
    d[0] = x;
    d[1] = y;
    d[2] = z;
}

constexpr bike_info make_row(int row)
{
    const row_spec &s = specs[row];
    bike_info b{};
    b.name = s.key;
    b.bike_class = s.cls;
    b.front_wheel = {{0, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f};
    b.rear_wheel = {{0, 1.04f, 6}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f};
    set3(b.frame_pos, 0, 1.98f, 3.6f);
    b.frame_mass = s.frame_mass;
    set3(b.frame_size, 0.833333f, 1.666667f, 1.666667f);
    set3(b.steering_pos, 0, 2.9f, 2.16f);
    set3(b.swingarm_pos, 0, 1.34f, 4.99f);
    set3(b.swingarm_pivot, 0, 1.58f, 4.17f);
    set3(b.fork_lower_pos, 0, 1.77f, 1.59f);
    b.fork_spacing = 0.833333f;
    b.fork_tube_length = 3;
    b.fork_mass = s.fork_mass;
    b.fork_spring_min = s.fork_spring[0];
    b.fork_spring_max = s.fork_spring[1];
    b.fork_preload_min = 0;
    b.fork_preload_max = 0.0833333f;
    b.fork_oil_min = 0.416667f;
    b.fork_oil_max = 0.25f;
    b.fork_compression = 60;
    b.fork_rebound = s.fork_rebound;
    b.fork_travel = 1;
    b.swingarm_mass = s.swingarm_mass;
    b.shock_spring_min = s.shock_spring[0];
    b.shock_spring_max = s.shock_spring[1];
    b.shock_preload_min = 0;
    b.shock_preload_max = 0.0275f;
    b.shock_compression = 800;
    b.shock_rebound = s.shock_rebound;
    b.swingarm_travel = 0.55f;
    b.shock_ratio[0] = b.shock_ratio[1] = 0.615385f;
    b.primary_ratio = s.primary;
    b.front_sprocket = s.front;
    b.rear_sprocket = s.rear;
    for (int i = 0; i < BIKE_GEARS; i++)
        b.gear_ratios[i] = s.gears[i];
    b.engine_inertia = s.inertia;
    b.clutch_stiffness = s.clutch[0];
    b.clutch_factor = s.clutch[1];
    make_curves(b, s);
    b.downshift_rpm = s.rpm[0];
    b.upshift_rpm = s.rpm[1];
    b.rev_limit = s.rpm[2];
    set3(b.torso_axis, 0, 0.0833333f, 0.0833333f);
    set3(b.torso_rest, 0, 4.5f, 4.12f);
    b.torso_travel_min = -0.666667f;
    b.torso_travel_max = 0.5f;
    b.rider_mass = s.rider_mass;
    for (int i = 0; i < BIKE_ASSET_COUNT; i++)
        b.assets[i] = s.assets[i];
    const float points[BIKE_RIDER_POINTS] = {
        0,          0.808383f, -0.943369f, -0.556f,   0.580375f, -0.654514f, 0.556f,    0.580375f,
        -0.654514f, -0.269f,   -0.570887f, 0.670607f, 0.269f,    -0.570887f, 0.670607f, -1.097f,
        1.1450f,    0.7530f,   1.097f,     1.1450f,   0.7530f,   -0.6f,      -0.557f,   0.5840f,
        0.6f,       -0.557f,   0.5840f,    0.9f,      1.15f,     1.328f,     1.701f};
    for (int i = 0; i < BIKE_RIDER_POINTS; i++)
        b.rider_points[i] = points[i];
    b.pose_table = nullptr;
    return b;
}

constexpr bike_info rows[BIKE_INFO_COUNT] = {
    make_row(0),  make_row(1),  make_row(2),  make_row(3),  make_row(4),  make_row(5),
    make_row(6),  make_row(7),  make_row(8),  make_row(9),  make_row(10), make_row(11),
    make_row(12), make_row(13), make_row(14), make_row(15), make_row(16), make_row(17),
    make_row(18), make_row(19), make_row(20), make_row(21), make_row(22), make_row(23),
    make_row(24), make_row(25), make_row(26), make_row(27), make_row(28), make_row(29),
    make_row(30), make_row(31), make_row(32)};

float lerp01(float lo, float hi, float s)
{
    if (!(s > 0))
        s = 0; // also catches NaN
    if (s > 1)
        s = 1;
    return lo + (hi - lo) * s;
}

} // namespace

const bike_info *const bike_info_table[BIKE_INFO_COUNT + 1] = {
    &rows[0],  &rows[1],  &rows[2],  &rows[3],  &rows[4],  &rows[5],  &rows[6],
    &rows[7],  &rows[8],  &rows[9],  &rows[10], &rows[11], &rows[12], &rows[13],
    &rows[14], &rows[15], &rows[16], &rows[17], &rows[18], &rows[19], &rows[20],
    &rows[21], &rows[22], &rows[23], &rows[24], &rows[25], &rows[26], &rows[27],
    &rows[28], &rows[29], &rows[30], &rows[31], &rows[32], nullptr};

const bike_info *bike_info_lookup(const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; bike_info_table[i]; i++)
        if (strcmp(bike_info_table[i]->name, name) == 0)
            return bike_info_table[i];
    return nullptr;
}

float bike_info_fork_spring_rate(const bike_info *b, float s)
{
    return lerp01(b->fork_spring_min, b->fork_spring_max, s) * 0.0007440819724087572f;
}

float bike_info_fork_preload(const bike_info *b, float s)
{
    return lerp01(b->fork_preload_min, b->fork_preload_max, s) * 304.8f;
}

float bike_info_fork_oil_level(const bike_info *b, float s)
{
    return lerp01(b->fork_oil_min, b->fork_oil_max, s) * 304.8f;
}

float bike_info_shock_spring_rate(const bike_info *b, float s)
{
    return lerp01(b->shock_spring_min, b->shock_spring_max, s) * 0.0014881639448175144f;
}

float bike_info_shock_preload(const bike_info *b, float s)
{
    return lerp01(b->shock_preload_min, b->shock_preload_max, s) * 304.8f;
}

float bike_info_front_sprocket(const bike_info *b) { return b->front_sprocket; }
float bike_info_rear_sprocket(const bike_info *b) { return b->rear_sprocket; }

int bike_info_gear_count(const bike_info *b)
{
    int n = 0;
    while (n < BIKE_GEARS && b->gear_ratios[n] > 0)
        n++;
    return n;
}

int bike_info_four_stroke(const bike_info *b)
{
    size_t n = strlen(b->bike_class);
    return n > 0 && b->bike_class[n - 1] == 'f';
}
