// The built-in bike table: common geometry, per-class columns and the
// torque curves, all built at compile time into constant rows.
#include "sim/bike.h"

#include <string.h>

namespace {

// Chassis masses and suspension columns, shared by most rows of a class.
struct chassis_spec {
    // Mass figures here reach bike_info unchanged through make_row, so they stay in slugs.
    // fork_mass counts twice on a bike, once for the steering assembly and once for the fork
    // lower.
    float frame_mass, fork_mass; // slugs
    // Element 0 becomes fork_spring_min and element 1 fork_spring_max. Each value covers both legs
    // together, which is why the menu figure per leg is half of the converted rate.
    float fork_spring[2];        // lbf/ft, softest and stiffest setting
    float fork_rebound;
    // Mass of one swingarm box. The bike has two, so the whole swingarm weighs double this.
    float swingarm_mass;
    float shock_spring[2]; // lbf/ft, softest and stiffest setting
    float shock_rebound;
};

// Gearing, engine inertia and clutch.
struct drive_spec {
    float primary;           // primary ratio
    float front, rear;       // sprocket teeth
    // Real ratios must fill the array from index 0 without gaps: bike_info_gear_count stops at the
    // first ratio that is not above 0, and the automatic gearbox steps back down when it lands on
    // such a slot.
    float gears[BIKE_GEARS]; // ratios; -1 past the last gear
    float inertia;
    // Defaults for rows whose initialiser leaves the clutch out; DRIVE_50 sets its own. The
    // drivetrain limits wind-up to pi/4 rad at full clutch, so 7500 gives a spring torque of about
    // 5890 at that limit.
    float clutch_stiffness = 7500, clutch_factor = 0.75f;
};

// Automatic shift points and the rev limiter (rpm).
struct shift_spec {
    // The gearbox compares these with an engine speed worked out from the rear axle rate and the
    // current gear, not with the engine's own speed, so clutch slip does not trigger a shift.
    float downshift, upshift, rev_limit;
};

// The open-throttle torque curve described by its shape: a flat start at
// open_base, a smooth rise to open_peak at peak_entry, a gentle fall to
// about 0.58 of the peak just before zero_entry, zero there, then from -10
// down by 1 per entry. The closed curve runs 2, 2, 1, 0 and then falls
// steadily to -closed_end at entry 49.
struct torque_spec {
    // Torques in lbf*ft. open_base holds for entries 0 to 4, that is up to 2000 rpm, before the
    // rise begins.
    float open_base, open_peak;
    // Table indices, not rpm: entry 13 means 6500 rpm. Keep 4 < peak_entry < zero_entry, and
    // zero_entry below BIKE_TORQUE_ENTRIES, or parts of the curve drop out.
    int peak_entry, zero_entry;
    // Given as a positive size; make_curves applies the minus sign and rounds each size up to a
    // whole number, so a fractional value would not be met exactly at entry 49.
    float closed_end;
    // When set it must point to BIKE_TORQUE_ENTRIES values. open_base, open_peak, peak_entry and
    // zero_entry are then not read, while closed_end still shapes the closed curve.
    const float *open_literal = nullptr; // replaces the shaped open curve when set
};

// What tells one row from another.
struct row_spec {
    // key is matched in full by bike_info_lookup, year included. The last letter of cls decides
    // bike_info_four_stroke, so a new class name must end in "f" only for a four-stroke.
    const char *key, *cls;
    // Positional: entry i is the name for value i of enum bike_asset, so a change to the enum's
    // order needs the same change in BIKE_ASSETS.
    const char *assets[BIKE_ASSET_COUNT];
    chassis_spec chassis;
    drive_spec drive;
    shift_spec shift;
    float rider_mass; // slugs
    torque_spec torque;
};

// The model, shape and texture names of a bike P with its graphics T.
#define BIKE_ASSETS(P, T)                                                                          \
    {                                                                                              \
        "@" P "_frame.rk", "@generic_frame.shp", "@" T ".png", "@" P "_fork_upper.rk",             \
            "@generic_fork_upper.shp", "@" P "_fork_lower.rk", "@generic_fork_lower.shp",          \
            "@" P "_swingarm.rk", "@generic_swingarm.shp", "@front_wheel.rk", "@front_wheel.shp",  \
            "@rear_wheel.rk", "@rear_wheel.shp", "@wheels.png", "@rider_head.rk",                  \
            "@rider_head.png", "@rider_body.rk", "@rider_body_fp.rk", "@generic_rider.shp",        \
            "@rider_body.png", "@" P "_side_plates.rk", "@" P "_front_plate.rk", "@rider_plate.rk" \
    }

// The drivetrain interpolates between neighbouring entries. At 6750 rpm the index is 13.5, halfway
// between 34.6 and 34, giving 34.3. From 12000 rpm (entry 24) the torque turns negative even at
// full throttle: 12250 rpm gives -5.
constexpr float crf450_open[BIKE_TORQUE_ENTRIES] = {
    5,     5,   5,     5,     5,     8,     11,    14.1f, 22.2f, 22.5f, 28.1f, 32.7f, 33.5f,
    34.6f, 34,  33.2f, 32.2f, 31.1f, 29.3f, 27.3f, 26.2f, 24.7f, 22,    20,    0,     -10,
    -11,   -12, -13,   -14,   -15,   -16,   -17,   -18,   -19,   -20,   -21,   -22,   -23,
    -24,   -25, -26,   -27,   -28,   -29,   -30,   -31,   -32,   -33,   -34};

// In the setup menus these springs read 0.28 to 0.68 kg/mm per fork leg and 3.70 to 7.70 kg/mm for
// the shock. The 350sxf row uses this chassis as well.
constexpr chassis_spec CHASSIS_450 = {.frame_mass = 4.735f,
                                      .fork_mass = 0.703125f,
                                      .fork_spring = {376.303f, 913.878f},
                                      .fork_rebound = 32,
                                      .swingarm_mass = 0.5025f,
                                      .shock_spring = {2486.29f, 5174.16f},
                                      .shock_rebound = 650};
// Springs read 0.24 to 0.64 kg/mm per fork leg and 3.10 to 7.10 kg/mm for the shock. The frame is
// lighter than CHASSIS_450's, but the fork and swingarm are heavier.
constexpr chassis_spec CHASSIS_250 = {.frame_mass = 4.36562f,
                                      .fork_mass = 0.75375f,
                                      .fork_spring = {322.545f, 860.12f},
                                      .fork_rebound = 30,
                                      .swingarm_mass = 0.589375f,
                                      .shock_spring = {2083.1f, 4770.98f},
                                      .shock_rebound = 600};
// Springs read 0.25 to 0.65 kg/mm per fork leg and 3.30 to 7.30 kg/mm for the shock, a little
// stiffer than CHASSIS_250 at both ends.
constexpr chassis_spec CHASSIS_250F = {.frame_mass = 4.24f,
                                       .fork_mass = 0.703125f,
                                       .fork_spring = {335.984f, 873.56f},
                                       .fork_rebound = 30,
                                       .swingarm_mass = 0.504375f,
                                       .shock_spring = {2217.5f, 4905.37f},
                                       .shock_rebound = 600};
// The fork springs equal those of CHASSIS_250; the shock is softer, reading 2.70 to 6.70 kg/mm.
constexpr chassis_spec CHASSIS_125 = {.frame_mass = 3.65375f,
                                      .fork_mass = 0.739688f,
                                      .fork_spring = {322.545f, 860.12f},
                                      .fork_rebound = 30,
                                      .swingarm_mass = 0.541875f,
                                      .shock_spring = {1814.32f, 4502.19f},
                                      .shock_rebound = 600};
constexpr chassis_spec CHASSIS_50 = {.frame_mass = 3.34125f,
                                     .fork_mass = 0.739688f,
                                     .fork_spring = {309.106f, 846.681f},
                                     .fork_rebound = 30,
                                     .swingarm_mass = 0.541875f,
                                     .shock_spring = {1814.32f, 4502.19f},
                                     .shock_rebound = 600};

// The gap between the two shift points must exceed the step between gears, or the box would shift
// straight back. On the crf450, leaving gear 0 at 10500 rpm lands at 10500 * 1.47059 / 1.8, about
// 8580 rpm, well above 6000.
constexpr shift_spec SHIFT_450 = {.downshift = 6000, .upshift = 10500, .rev_limit = 12000};
// The rev limit matches the curves of the rows using it: their zero_entry is 21, and 21 * 500 is
// 10500 rpm.
constexpr shift_spec SHIFT_250 = {.downshift = 6000, .upshift = 9000, .rev_limit = 10500};
// The rows using this have zero_entry 27 or 28, so their open curve reaches zero at 13500 or 14000
// rpm, above the rev limit.
constexpr shift_spec SHIFT_250F = {.downshift = 8000, .upshift = 12500, .rev_limit = 13250};
// Also serves the 50 class, except rs50rm.
constexpr shift_spec SHIFT_125 = {.downshift = 9400, .upshift = 12000, .rev_limit = 12750};
// Only the rev limit differs from SHIFT_125. The rm125 curve reaches zero at entry 28, or 14000
// rpm, where the other 125 rows do so at 13000. rs50rm uses these points too.
constexpr shift_spec SHIFT_125_RM = {.downshift = 9400, .upshift = 12000, .rev_limit = 13750};

// Pounds divided by 32 to give slugs: 175 / 32 = 5.46875 and 150 / 32 = 4.6875.
constexpr float RIDER_175LB = 5.46875f, RIDER_150LB = 4.6875f; // slugs

// With torque in lbf*ft and speed in rad/s this is in slug*ft^2. A surplus of 10 lbf*ft speeds up
// an engine of this inertia by about 1130 rad/s every second.
constexpr float INERTIA_450 = 0.0088501f;
// Also used by the 350sxf row, which otherwise takes its chassis and shift points from the 450
// class.
constexpr float INERTIA_250 = 0.00683594f;
constexpr float INERTIA_250F = 0.00488281f;
// Equal to INERTIA_250F but a separate constant, so tuning one class leaves the other alone.
constexpr float INERTIA_125 = 0.00488281f;

// The small bikes share all their gearing and their curve.
constexpr drive_spec DRIVE_50 = {.primary = 3.71429f,
                                 .front = 12,
                                 .rear = 55,
                                 .gears = {3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f},
                                 .inertia = 0.00119358f,
                                 .clutch_stiffness = 1200,
                                 .clutch_factor = 1};
// Peak at 10000 rpm, zero at 13000. At the 12000 rpm upshift point (entry 24) the fall is at t = 4
// / 5, leaving 5.2 * (1 - 0.42 * 0.64), about 3.8 lbf*ft.
constexpr torque_spec TORQUE_50 = {
    .open_base = 1, .open_peak = 5.2f, .peak_entry = 20, .zero_entry = 26, .closed_end = 6};

// Position is the row number used by make_row and bike_info_table. The first key containing "250f"
// is kx250f(2009), since "crf250" does not contain it, and the first containing "125" is cr125;
// inserting or sorting rows can change both. Every slot needs a row: one left out would be
// zero-filled, and its null key would reach strcmp in bike_info_lookup. Designated initialisers
// must keep the order in which the members are declared.
constexpr row_spec specs[BIKE_INFO_COUNT] = {
    {.key = "crf450(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("crf450", "crf450"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.73913f,
               .front = 13,
               .rear = 48,
               .gears = {1.8f, 1.47059f, 1.23529f, 1.05f, 0.909091f, -1},
               .inertia = INERTIA_450},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque = {.open_base = 5,
                .open_peak = 34.6f,
                .peak_entry = 13,
                .zero_entry = 24,
                .closed_end = 23,
                .open_literal = crf450_open}},
    {.key = "kx450f(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("kx450f", "kx450f"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.27273f,
               .front = 13,
               .rear = 50,
               .gears = {2.14286f, 1.73333f, 1.4375f, 1.22222f, 1.04762f, -1},
               .inertia = INERTIA_450},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque = {.open_base = 5,
                .open_peak = 35.5f,
                .peak_entry = 13,
                .zero_entry = 24,
                .closed_end = 23}},
    {.key = "rmz450(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("rmz450", "rmz450"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.4f,
               .front = 13,
               .rear = 49,
               .gears = {1.92857f, 1.5625f, 1.29412f, 1.1f, 0.95f, -1},
               .inertia = INERTIA_450},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 34, .peak_entry = 14, .zero_entry = 24, .closed_end = 22}},
    {.key = "yz450f(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("yz450f", "yz450f"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.65217f,
               .front = 13,
               .rear = 48,
               .gears = {1.85714f, 1.5f, 1.25f, 1.04762f, 0.90909f, -1},
               .inertia = INERTIA_450},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 36, .peak_entry = 12, .zero_entry = 24, .closed_end = 24}},
    {.key = "450sxf(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("450sxf", "450sxf"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.55172f,
               .front = 13,
               .rear = 48,
               .gears = {1.875f, 1.5f, 1.25f, 1.05263f, 0.91304f, -1},
               .inertia = INERTIA_450},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 35, .peak_entry = 14, .zero_entry = 24, .closed_end = 22}},
    {.key = "350sxf(2011)",
     .cls = "450f",
     .assets = BIKE_ASSETS("350sxf", "350sxf"),
     .chassis = CHASSIS_450,
     .drive = {.primary = 2.95652f,
               .front = 13,
               .rear = 50,
               .gears = {2.0f, 1.6f, 1.33333f, 1.13636f, 0.95833f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_450,
     .rider_mass = RIDER_175LB,
     .torque = {.open_base = 5,
                .open_peak = 27.5f,
                .peak_entry = 16,
                .zero_entry = 24,
                .closed_end = 19}},
    {.key = "250sx(2012)",
     .cls = "250",
     .assets = BIKE_ASSETS("250sx", "250sx"),
     .chassis = CHASSIS_250,
     .drive = {.primary = 2.76923f,
               .front = 13,
               .rear = 48,
               .gears = {2, 1.6f, 1.33333f, 1.14286f, 0.954545f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_250,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 30, .peak_entry = 15, .zero_entry = 21, .closed_end = 12}},
    {.key = "cr250(2007)",
     .cls = "250",
     .assets = BIKE_ASSETS("cr250", "cr250"),
     .chassis = CHASSIS_250,
     .drive = {.primary = 2.85f,
               .front = 13,
               .rear = 49,
               .gears = {1.92857f, 1.53333f, 1.27778f, 1.1f, 0.95238f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_250,
     .rider_mass = RIDER_175LB,
     .torque = {.open_base = 5,
                .open_peak = 29.5f,
                .peak_entry = 16,
                .zero_entry = 21,
                .closed_end = 12}},
    {.key = "kx250(2006)",
     .cls = "250",
     .assets = BIKE_ASSETS("kx250", "kx250"),
     .chassis = CHASSIS_250,
     .drive = {.primary = 2.95f,
               .front = 13,
               .rear = 49,
               .gears = {2, 1.625f, 1.33333f, 1.125f, 0.95455f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_250,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 29, .peak_entry = 15, .zero_entry = 21, .closed_end = 11}},
    {.key = "rm250(2008)",
     .cls = "250",
     .assets = BIKE_ASSETS("rm250", "rm250"),
     .chassis = CHASSIS_250,
     .drive = {.primary = 2.88f,
               .front = 13,
               .rear = 50,
               .gears = {2, 1.58824f, 1.3125f, 1.125f, 0.95833f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_250,
     .rider_mass = RIDER_175LB,
     .torque = {.open_base = 5,
                .open_peak = 30.5f,
                .peak_entry = 16,
                .zero_entry = 21,
                .closed_end = 12}},
    {.key = "yz250(2012)",
     .cls = "250",
     .assets = BIKE_ASSETS("yz250", "yz250"),
     .chassis = CHASSIS_250,
     .drive = {.primary = 3.0f,
               .front = 13,
               .rear = 48,
               .gears = {1.93333f, 1.6f, 1.31579f, 1.13333f, 0.95833f, -1},
               .inertia = INERTIA_250},
     .shift = SHIFT_250,
     .rider_mass = RIDER_175LB,
     .torque =
         {.open_base = 5, .open_peak = 31, .peak_entry = 15, .zero_entry = 21, .closed_end = 13}},
    {.key = "crf250(2009)",
     .cls = "250f",
     .assets = BIKE_ASSETS("crf250", "crf250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.16667f,
               .front = 13,
               .rear = 51,
               .gears = {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.5f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 16}},
    {.key = "kx250f(2009)",
     .cls = "250f",
     .assets = BIKE_ASSETS("kx250f", "kx250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 50,
               .gears = {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.8f,
                .peak_entry = 20,
                .zero_entry = 28,
                .closed_end = 16}},
    {.key = "rmz250(2009)",
     .cls = "250f",
     .assets = BIKE_ASSETS("rmz250", "rmz250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.2f,
                .peak_entry = 19,
                .zero_entry = 28,
                .closed_end = 15}},
    {.key = "yz250f(2009)",
     .cls = "250f",
     .assets = BIKE_ASSETS("yz250f", "yz250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque =
         {.open_base = 5, .open_peak = 21, .peak_entry = 19, .zero_entry = 27, .closed_end = 17}},
    {.key = "crf250(2008)",
     .cls = "250f",
     .assets = BIKE_ASSETS("crf250", "crf250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.16667f,
               .front = 13,
               .rear = 51,
               .gears = {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.2f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 16}},
    {.key = "kx250f(2008)",
     .cls = "250f",
     .assets = BIKE_ASSETS("kx250f", "kx250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 50,
               .gears = {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.5f,
                .peak_entry = 20,
                .zero_entry = 28,
                .closed_end = 16}},
    {.key = "rmz250(2008)",
     .cls = "250f",
     .assets = BIKE_ASSETS("rmz250", "rmz250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 19.9f,
                .peak_entry = 19,
                .zero_entry = 28,
                .closed_end = 15}},
    {.key = "yz250f(2008)",
     .cls = "250f",
     .assets = BIKE_ASSETS("yz250f", "yz250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.7f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 17}},
    {.key = "cr125",
     .cls = "125",
     .assets = BIKE_ASSETS("cr125", "cr125"),
     .chassis = CHASSIS_125,
     .drive = {.primary = 3.3f,
               .front = 13,
               .rear = 50,
               .gears = {2.46154f, 1.88235f, 1.5f, 1.27273f, 1.1f, -1},
               .inertia = INERTIA_125},
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque =
         {.open_base = 5, .open_peak = 14.5f, .peak_entry = 21, .zero_entry = 26, .closed_end = 9}},
    {.key = "kx125",
     .cls = "125",
     .assets = BIKE_ASSETS("kx125", "kx125"),
     .chassis = CHASSIS_125,
     .drive = {.primary = 3.2f,
               .front = 13,
               .rear = 51,
               .gears = {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1},
               .inertia = INERTIA_125},
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque =
         {.open_base = 5, .open_peak = 15, .peak_entry = 21, .zero_entry = 26, .closed_end = 10}},
    {.key = "rm125",
     .cls = "125",
     .assets = BIKE_ASSETS("rm125", "rm125"),
     .chassis = CHASSIS_125,
     .drive = {.primary = 3.3f,
               .front = 13,
               .rear = 49,
               .gears = {2.33333f, 1.8125f, 1.5f, 1.27778f, 1.125f, 1},
               .inertia = INERTIA_125},
     .shift = SHIFT_125_RM,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 14.8f,
                .peak_entry = 22,
                .zero_entry = 28,
                .closed_end = 10}},
    {.key = "yz125",
     .cls = "125",
     .assets = BIKE_ASSETS("yz125", "yz125"),
     .chassis = CHASSIS_125,
     .drive = {.primary = 3.30769f,
               .front = 13,
               .rear = 49,
               .gears = {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1},
               .inertia = INERTIA_125},
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 15.3f,
                .peak_entry = 21,
                .zero_entry = 26,
                .closed_end = 10}},
    {.key = "125sx",
     .cls = "125",
     .assets = BIKE_ASSETS("125sx", "125sx"),
     .chassis = CHASSIS_125,
     .drive = {.primary = 3.25f,
               .front = 13,
               .rear = 50,
               .gears = {2.25f, 1.8f, 1.5f, 1.3f, 1.13636f, 1},
               .inertia = INERTIA_125},
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 15.6f,
                .peak_entry = 21,
                .zero_entry = 26,
                .closed_end = 10}},
    {.key = "crf250(2007)",
     .cls = "250f",
     .assets = BIKE_ASSETS("crf250", "crf250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.16667f,
               .front = 13,
               .rear = 51,
               .gears = {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 19.9f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 16}},
    {.key = "kx250f(2007)",
     .cls = "250f",
     .assets = BIKE_ASSETS("kx250f", "kx250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 50,
               .gears = {2.14286f, 1.75f, 1.44444f, 1.22222f, 1.05f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.2f,
                .peak_entry = 20,
                .zero_entry = 28,
                .closed_end = 16}},
    {.key = "rmz250(2007)",
     .cls = "250f",
     .assets = BIKE_ASSETS("rmz250", "rmz250"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.08333f, 1.70588f, 1.42105f, 1.2f, 1.04348f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 19.6f,
                .peak_entry = 19,
                .zero_entry = 28,
                .closed_end = 15}},
    {.key = "yz250f(2007)",
     .cls = "250f",
     .assets = BIKE_ASSETS("yz250f", "yz250f"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.4f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 17}},
    {.key = "yz250f_se(2006)",
     .cls = "250f",
     .assets = BIKE_ASSETS("yz250f", "yz250f_se"),
     .chassis = CHASSIS_250F,
     .drive = {.primary = 3.35294f,
               .front = 13,
               .rear = 49,
               .gears = {2.25f, 1.78571f, 1.45f, 1.23809f, 1.04545f, -1},
               .inertia = INERTIA_250F},
     .shift = SHIFT_250F,
     .rider_mass = RIDER_150LB,
     .torque = {.open_base = 5,
                .open_peak = 20.4f,
                .peak_entry = 19,
                .zero_entry = 27,
                .closed_end = 17}},
    {.key = "rs50cr",
     .cls = "50",
     .assets = BIKE_ASSETS("cr125", "cr125"),
     .chassis = CHASSIS_50,
     .drive = DRIVE_50,
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque = TORQUE_50},
    {.key = "rs50kx",
     .cls = "50",
     .assets = BIKE_ASSETS("kx125", "kx125"),
     .chassis = CHASSIS_50,
     .drive = DRIVE_50,
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque = TORQUE_50},
    {.key = "rs50rm",
     .cls = "50",
     .assets = BIKE_ASSETS("rm125", "rm125"),
     .chassis = CHASSIS_50,
     .drive = DRIVE_50,
     .shift = SHIFT_125_RM,
     .rider_mass = RIDER_150LB,
     .torque = TORQUE_50},
    {.key = "rs50yz",
     .cls = "50",
     .assets = BIKE_ASSETS("yz125", "yz125"),
     .chassis = CHASSIS_50,
     .drive = DRIVE_50,
     .shift = SHIFT_125,
     .rider_mass = RIDER_150LB,
     .torque = TORQUE_50},
};

// Rounds up to a whole number inside constant evaluation, where the library's ceiling function
// cannot be relied on. 4.5 gives 5 and 5 stays 5.
constexpr float ceil_pos(float x)
{
    // The cast cuts off the fraction. x must fit in an int; the values here are no larger than
    // closed_end.
    int t = (int)x;
    // A truncated value still below x means a fraction was lost, so the next whole number is the
    // answer.
    return (float)t < x ? (float)(t + 1) : (float)t;
}

// Fills both torque curves of b from the shape in s. bike_engine_torque reads the two at the same
// engine speed and blends them by throttle, so they must share the spacing of 500 rpm per entry.
constexpr void make_curves(bike_info &b, const row_spec &s)
{
    // Closed-throttle torque at 0, 500, 1000 and 1500 rpm. It is positive below 1500 rpm and
    // negative above, so an engine without load settles at about 1500 rpm instead of stalling.
    const float start[4] = {2, 2, 1, 0};
    for (int i = 0; i < BIKE_TORQUE_ENTRIES; i++) {
        // Entry 3 is the zero point and entry 49 lies 46 steps further, hence the 46. With
        // closed_end 23, entry 4 is 0.5 rounded up to give -1, entry 26 is 11.5 giving -12, and
        // entry 49 is exactly -23.
        b.torque_closed[i] =
            i < 4 ? start[i] : -ceil_pos((float)(i - 3) * s.torque.closed_end / 46.0f);
        // Each branch below must assign o: reading it unassigned would stop the constant
        // evaluation and so the build.
        float o;
        if (s.torque.open_literal) {
            // An array shorter than the loop would be read past its end, which constant evaluation
            // rejects at build time.
            o = s.torque.open_literal[i];
        } else if (i <= 4) {
            // Taking i <= 4 first also protects the next branch: a peak_entry of 4 would make its
            // divisor zero, but then no index reaches it.
            o = s.torque.open_base;
        } else if (i <= s.torque.peak_entry) {
            // Runs from just above 0 at entry 5 to exactly 1 at peak_entry.
            float t = (float)(i - 4) / (float)(s.torque.peak_entry - 4);
            // The factor t * t * (3 - 2t) has zero slope at both ends, so the rise joins the flat
            // start and the peak without a kink. For the kx450f, entry 8 has t = 4 / 9 and a
            // factor of about 0.417, giving 5 + 30.5 * 0.417, about 17.7.
            o = s.torque.open_base +
                (s.torque.open_peak - s.torque.open_base) * t * t * (3 - 2 * t);
        } else if (i < s.torque.zero_entry) {
            // Reaches 1 at the last entry before zero_entry. If zero_entry directly follows
            // peak_entry the divisor would be zero, but no index falls in this branch then.
            float t = (float)(i - s.torque.peak_entry) /
                      (float)(s.torque.zero_entry - 1 - s.torque.peak_entry);
            // The square keeps torque near the peak at first and drops it faster later. For the
            // kx450f, entry 18 has t = 0.5 and gives about 31.8, and entry 23 has t = 1 and gives
            // 35.5 * 0.58, about 20.6.
            o = s.torque.open_peak * (1 - 0.42f * t * t);
        } else if (i == s.torque.zero_entry) {
            // The drop from 0.58 of the peak to nothing is spread over 500 rpm by the drivetrain's
            // interpolation.
            o = 0;
        } else {
            // Negative torque at full throttle holds the engine back when it overspeeds. With
            // zero_entry 24, entry 25 gives -10 and entry 49 gives -34.
            o = -10.0f - (float)(i - s.torque.zero_entry - 1);
        }
        b.torque_open[i] = o;
    }
}

// d must have room for three floats; the arrays in bike_info cannot be assigned as a whole, so
// they are set element by element.
constexpr void set3(float *d, float x, float y, float z)
{
    d[0] = x;
    d[1] = y;
    d[2] = z;
}

// Builds the finished row for specs[row], with row from 0 to BIKE_INFO_COUNT - 1. Figures that
// vary come from the spec; the geometry, travel limits and rider points are written here and
// shared by all rows, so editing one changes every bike.
constexpr bike_info make_row(int row)
{
    // During constant evaluation an index outside specs is a build error, not a bad read.
    const row_spec &s = specs[row];
    // The empty braces zero every field. A field added to bike_info but not set below therefore
    // stays 0 or null in all rows, without any warning.
    bike_info b{};
    b.name = s.key;
    b.bike_class = s.cls;
    // The braces follow the member order of bike_wheel_info. Outer radius is 0.833333 + 0.333333,
    // about 1.167 ft, while the axle sits at 1.09, so the tyre starts about 0.077 ft into the
    // ground.
    b.front_wheel = {{0, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f};
    // Outer radius is about 1.083 ft with the axle at 1.04, so this tyre starts about 0.043 ft
    // into the ground. The axles are 6 - 1.11 = 4.89 ft apart.
    b.rear_wheel = {{0, 1.04f, 6}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f};
    set3(b.frame_pos, 0, 1.98f, 3.6f);
    b.frame_mass = s.chassis.frame_mass;
    set3(b.frame_size, 0.833333f, 1.666667f, 1.666667f);
    set3(b.steering_pos, 0, 2.9f, 2.16f);
    set3(b.swingarm_pos, 0, 1.34f, 4.99f);
    // From here to the rear axle is 0.54 ft down and 1.83 ft back, a swingarm length of about 1.91
    // ft. Moving the pivot or the rear wheel alone changes that length.
    set3(b.swingarm_pivot, 0, 1.58f, 4.17f);
    // With steering_pos this fixes the steering axis: (0, 2.9 - 1.77, 2.16 - 1.59) = (0, 1.13,
    // 0.57), leaning back about 27 degrees from vertical. Moving either point alone alters the
    // steering angle.
    set3(b.fork_lower_pos, 0, 1.77f, 1.59f);
    b.fork_spacing = 0.833333f;
    b.fork_tube_length = 3;
    b.fork_mass = s.chassis.fork_mass;
    b.fork_spring_min = s.chassis.fork_spring[0];
    b.fork_spring_max = s.chassis.fork_spring[1];
    b.fork_preload_min = 0;
    // One inch, shown as 25.4 mm in the menus.
    b.fork_preload_max = 0.0833333f;
    // The minimum setting has the larger number: 127 mm at setting 0 down to 76.2 mm at setting 1.
    // Code using the pair must not assume min <= max; lerp01 works in either direction.
    b.fork_oil_min = 0.416667f;
    b.fork_oil_max = 0.25f;
    b.fork_compression = 60;
    b.fork_rebound = s.chassis.fork_rebound;
    b.fork_travel = 1;
    b.swingarm_mass = s.chassis.swingarm_mass;
    b.shock_spring_min = s.chassis.shock_spring[0];
    b.shock_spring_max = s.chassis.shock_spring[1];
    b.shock_preload_min = 0;
    b.shock_preload_max = 0.0275f;
    b.shock_compression = 800;
    b.shock_rebound = s.chassis.shock_rebound;
    // About 31.5 degrees. Over the 1.91 ft swingarm the rear axle sweeps an arc of about 1.05 ft,
    // close to the fork's travel of 1 ft.
    b.swingarm_travel = 0.55f;
    b.shock_ratio[0] = b.shock_ratio[1] = 0.615385f;
    b.primary_ratio = s.drive.primary;
    b.front_sprocket = s.drive.front;
    b.rear_sprocket = s.drive.rear;
    // All six slots are copied, including the -1 that marks a missing gear, because readers depend
    // on that marker.
    for (int i = 0; i < BIKE_GEARS; i++)
        b.gear_ratios[i] = s.drive.gears[i];
    b.engine_inertia = s.drive.inertia;
    b.clutch_stiffness = s.drive.clutch_stiffness;
    b.clutch_factor = s.drive.clutch_factor;
    make_curves(b, s);
    b.downshift_rpm = s.shift.downshift;
    b.upshift_rpm = s.shift.upshift;
    b.rev_limit = s.shift.rev_limit;
    // Points up and to the rear at 45 degrees. Its length is about 0.118, not 1, so it cannot
    // stand in for a unit vector.
    set3(b.torso_axis, 0, 0.0833333f, 0.0833333f);
    set3(b.torso_rest, 0, 4.5f, 4.12f);
    // Negative is the lower end of the travel along torso_axis, so the torso can move further down
    // and forward than up and back.
    b.torso_travel_min = -0.666667f;
    b.torso_travel_max = 0.5f;
    b.rider_mass = s.rider_mass;
    for (int i = 0; i < BIKE_ASSET_COUNT; i++)
        b.assets[i] = s.assets[i];
    // Laid out by the offsets in enum bike_rider_point; the left and right points of a pair differ
    // only in the sign of x. The last four values are limb lengths. With the torso and frame at
    // their rest positions, hip to peg is about 2.6 ft against 1.328 + 1.701 = 3.029 ft of leg, so
    // the knees start bent.
    const float points[BIKE_RIDER_POINTS] = {
        0,          0.808383f, -0.943369f, -0.556f,   0.580375f, -0.654514f, 0.556f,    0.580375f,
        -0.654514f, -0.269f,   -0.570887f, 0.670607f, 0.269f,    -0.570887f, 0.670607f, -1.097f,
        1.1450f,    0.7530f,   1.097f,     1.1450f,   0.7530f,   -0.6f,      -0.557f,   0.5840f,
        0.6f,       -0.557f,   0.5840f,    0.9f,      1.15f,     1.328f,     1.701f};
    for (int i = 0; i < BIKE_RIDER_POINTS; i++)
        b.rider_points[i] = points[i];
    // Every built-in row leaves this null, so code that draws the rider has to check it before
    // use.
    b.pose_table = nullptr;
    return b;
}

// constexpr forces every make_row call to run at build time, so the rows are ready before any
// start-up code and their addresses last for the whole program. Adding a bike means extending
// specs, this list, bike_info_table and BIKE_INFO_COUNT together; a missing entry here would be a
// zeroed row with a null name.
constexpr bike_info rows[BIKE_INFO_COUNT] = {
    make_row(0),  make_row(1),  make_row(2),  make_row(3),  make_row(4),  make_row(5),
    make_row(6),  make_row(7),  make_row(8),  make_row(9),  make_row(10), make_row(11),
    make_row(12), make_row(13), make_row(14), make_row(15), make_row(16), make_row(17),
    make_row(18), make_row(19), make_row(20), make_row(21), make_row(22), make_row(23),
    make_row(24), make_row(25), make_row(26), make_row(27), make_row(28), make_row(29),
    make_row(30), make_row(31), make_row(32)};

// lo may be greater than hi, as it is for the fork oil level: 0.416667 to 0.25 at s = 0.5 gives
// 0.333333.
float lerp01(float lo, float hi, float s)
{
    // Written as a negated test because every comparison with NaN is false; s <= 0 would let NaN
    // through into the result.
    if (!(s > 0))
        s = 0; // also catches NaN
    if (s > 1)
        s = 1;
    return lo + (hi - lo) * s;
}

} // namespace

// The header's extern declaration gives this external linkage; a const at namespace scope would
// otherwise be private to its source file. The closing null lets a loop walk the table without the
// count.
const bike_info *const bike_info_table[BIKE_INFO_COUNT + 1] = {
    &rows[0],  &rows[1],  &rows[2],  &rows[3],  &rows[4],  &rows[5],  &rows[6],
    &rows[7],  &rows[8],  &rows[9],  &rows[10], &rows[11], &rows[12], &rows[13],
    &rows[14], &rows[15], &rows[16], &rows[17], &rows[18], &rows[19], &rows[20],
    &rows[21], &rows[22], &rows[23], &rows[24], &rows[25], &rows[26], &rows[27],
    &rows[28], &rows[29], &rows[30], &rows[31], &rows[32], nullptr};

// Compares keys from row 0 upwards and returns a pointer into the constant table, which the caller
// must not free. "crf250(2008)" finds its row, "crf250" finds none, and "cr125" matches because
// that key has no year.
const bike_info *bike_info_lookup(const char *name)
{
    // A null name counts as not found, since strcmp may not be given null.
    if (!name)
        return nullptr;
    // Ends at the table's closing null. The keys are all different, so the first match is the only
    // one.
    for (int i = 0; bike_info_table[i]; i++)
        if (strcmp(bike_info_table[i]->name, name) == 0)
            return bike_info_table[i];
    // No substitute bike is picked here; a caller that needs one must handle null itself.
    return nullptr;
}

// The factor is 0.45359237 kg per lb over 304.8 mm per ft, halved because the stored rate covers
// two legs. A CHASSIS_450 bike at s = 0.5 has 645.09 lbf/ft, shown as 0.48. b must not be null,
// here and in the functions below.
float bike_info_fork_spring_rate(const bike_info *b, float s)
{
    return lerp01(b->fork_spring_min, b->fork_spring_max, s) * 0.0007440819724087572f;
}

// 304.8 is the number of millimetres in a foot; the range shown is 0 to 25.4 mm.
float bike_info_fork_preload(const bike_info *b, float s)
{
    return lerp01(b->fork_preload_min, b->fork_preload_max, s) * 304.8f;
}

// The result falls as s rises, from 127 mm at 0 through 101.6 at 0.5 to 76.2 at 1.
float bike_info_fork_oil_level(const bike_info *b, float s)
{
    return lerp01(b->fork_oil_min, b->fork_oil_max, s) * 304.8f;
}

// Twice the fork's factor, as there is a single shock and nothing to halve. A CHASSIS_250 bike at
// s = 0.5 has 3427.04 lbf/ft, shown as 5.10.
float bike_info_shock_spring_rate(const bike_info *b, float s)
{
    return lerp01(b->shock_spring_min, b->shock_spring_max, s) * 0.0014881639448175144f;
}

// The full range is small: 0.0275 ft is about 8.4 mm.
float bike_info_shock_preload(const bike_info *b, float s)
{
    return lerp01(b->shock_preload_min, b->shock_preload_max, s) * 304.8f;
}

float bike_info_front_sprocket(const bike_info *b) { return b->front_sprocket; }
float bike_info_rear_sprocket(const bike_info *b) { return b->rear_sprocket; }

// Gives 5 for the crf450, whose sixth ratio is -1, and 6 for the kx125. The highest valid gear
// index is one less than the result.
int bike_info_gear_count(const bike_info *b)
{
    int n = 0;
    // The bound is tested before the ratio, so a bike with all six gears does not cause a read
    // past the array.
    while (n < BIKE_GEARS && b->gear_ratios[n] > 0)
        n++;
    return n;
}

// Looks only at the last character of the class: "450f" gives 1, while "250" and "50" give 0.
int bike_info_four_stroke(const bike_info *b)
{
    size_t n = strlen(b->bike_class);
    // An empty class gives 0. Without the n > 0 test, n - 1 would wrap round to a huge unsigned
    // index.
    return n > 0 && b->bike_class[n - 1] == 'f';
}
