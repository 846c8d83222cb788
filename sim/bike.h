// Built-in bike table: every bike a rider can ride, as static rows.
//
// A row gives the bike's rest geometry (ground at y = 0, front toward -z,
// feet), its body masses (slugs), the suspension adjustment ranges, the
// drivetrain with two engine torque curves (lbf*ft, entry i at i*500 rpm),
// the rider's body points and the names of the models, textures and
// collision shapes. A rider copies one row at creation; nothing writes the
// table. Table order matters: row 0 is the last-resort fallback and the
// first row whose key contains "125" or "250f" serves the name fallbacks.
#pragma once

enum {
    BIKE_INFO_COUNT = 33,
    BIKE_TORQUE_ENTRIES = 50, // entry i at i * 500 rpm
    BIKE_GEARS = 6,           // a ratio <= 0 marks a gear the bike lacks
    BIKE_RIDER_POINTS = 31,
};

// Asset names of a row, in this order.
enum bike_asset {
    BIKE_FRAME_MODEL,
    BIKE_FRAME_SHAPE,
    BIKE_TEXTURE,
    BIKE_FORK_UPPER_MODEL,
    BIKE_FORK_UPPER_SHAPE,
    BIKE_FORK_LOWER_MODEL,
    BIKE_FORK_LOWER_SHAPE,
    BIKE_SWINGARM_MODEL,
    BIKE_SWINGARM_SHAPE,
    BIKE_FRONT_WHEEL_MODEL,
    BIKE_FRONT_WHEEL_SHAPE,
    BIKE_REAR_WHEEL_MODEL,
    BIKE_REAR_WHEEL_SHAPE,
    BIKE_WHEELS_TEXTURE,
    BIKE_HEAD_MODEL,
    BIKE_HEAD_TEXTURE,
    BIKE_BODY_MODEL,
    BIKE_BODY_FP_MODEL,
    BIKE_RIDER_SHAPE,
    BIKE_BODY_TEXTURE,
    BIKE_SIDE_PLATES_MODEL,
    BIKE_FRONT_PLATE_MODEL,
    BIKE_RIDER_PLATE_MODEL,
    BIKE_ASSET_COUNT
};

// Offsets into rider_points: points are x, y, z in one body's frame; each
// pair's first point is on the -x side.
enum bike_rider_point {
    BIKE_POINT_HEAD = 0,       // torso body
    BIKE_POINT_SHOULDER = 3,   // two points, torso body
    BIKE_POINT_HIP = 9,        // two points, torso body
    BIKE_POINT_GRIP = 15,      // two points, steering body
    BIKE_POINT_PEG = 21,       // two points, frame body
    BIKE_POINT_UPPER_ARM = 27, // then forearm, thigh, shin lengths
    BIKE_POINT_FOREARM = 28,
    BIKE_POINT_THIGH = 29,
    BIKE_POINT_SHIN = 30,
};

struct bike_wheel_info {
    float pos[3];      // axle rest position
    float ring_radius; // axle to tyre tube centre
    float tyre_radius; // tube radius
    float rim_mass;
    float hub_radius;
    float hub_mass;
};

struct bike_info {
    const char *name;       // key: model name with its year
    const char *bike_class; // "450f", "250", "250f", "125" or "50"
    bike_wheel_info front_wheel;
    bike_wheel_info rear_wheel;
    float frame_pos[3];
    float frame_mass;      // without the rider
    float frame_size[3];   // sides of the frame's mass box
    float steering_pos[3]; // also the steering head anchor
    float swingarm_pos[3];
    float swingarm_pivot[3];
    float fork_lower_pos[3]; // steering axis = steering_pos - fork_lower_pos
    float fork_spacing;
    float fork_tube_length;
    float fork_mass;                          // steering assembly; the fork lower gets the same
    float fork_spring_min, fork_spring_max;   // lbf/ft, both legs
    float fork_preload_min, fork_preload_max; // ft
    float fork_oil_min, fork_oil_max;         // ft; setting 0 gives the first
    float fork_compression, fork_rebound;     // base damping
    float fork_travel;                        // ft
    float swingarm_mass;                      // each of two boxes
    float shock_spring_min, shock_spring_max; // lbf/ft
    float shock_preload_min, shock_preload_max;
    float shock_compression, shock_rebound;
    float swingarm_travel; // rad
    float shock_ratio[2];
    float primary_ratio;
    float front_sprocket, rear_sprocket; // teeth
    float gear_ratios[BIKE_GEARS];
    float engine_inertia;
    float clutch_stiffness, clutch_factor;
    float torque_closed[BIKE_TORQUE_ENTRIES];
    float torque_open[BIKE_TORQUE_ENTRIES];
    float downshift_rpm, upshift_rpm, rev_limit;
    float torso_axis[3];
    float torso_rest[3]; // y is also the rider mount anchor height
    float torso_travel_min, torso_travel_max;
    float rider_mass;
    const char *assets[BIKE_ASSET_COUNT];
    float rider_points[BIKE_RIDER_POINTS];
    const float *pose_table; // shared rider pose points of the drawing; may be null
};

// 33 rows in table order, then a null pointer.
extern const bike_info *const bike_info_table[BIKE_INFO_COUNT + 1];

// The row whose key equals name exactly (case-sensitive), or null.
const bike_info *bike_info_lookup(const char *name);

// Display values for the setup menus; s is clamped to 0..1 and picks a value
// between the column's min (s = 0) and max (s = 1).
float bike_info_fork_spring_rate(const bike_info *b, float s);  // kg/mm per leg
float bike_info_fork_preload(const bike_info *b, float s);      // mm
float bike_info_fork_oil_level(const bike_info *b, float s);    // mm
float bike_info_shock_spring_rate(const bike_info *b, float s); // kg/mm
float bike_info_shock_preload(const bike_info *b, float s);     // mm
float bike_info_front_sprocket(const bike_info *b);             // teeth
float bike_info_rear_sprocket(const bike_info *b);              // teeth

// Number of real gears of a row (ratios > 0 from gear 0 up).
int bike_info_gear_count(const bike_info *b);
// 1 when the class names a four-stroke (ends in "f"), else 0.
int bike_info_four_stroke(const bike_info *b);
