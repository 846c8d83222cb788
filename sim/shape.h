// Collision shapes: rigid clusters of spheres fixed to one body.
//
// A ".shp" file is text read with the formatted reader: the sphere count,
// then per sphere the centre x, y, z (body frame, feet) and radius, mu, kp,
// kd. Shapes are cached by exact file name for the life of the program and
// handed out as private instances; an instance's sphere array doubles as the
// contact routines' world-space scratch (centres overwritten with world
// positions, the other values kept). Each shape is one allocation: header,
// spheres, then the name.
#pragma once

enum {
    SHAPE_MAX_SPHERES = 4096, // larger counts are refused as malformed
};

struct shape_sphere {
    float centre[3]; // body frame in a cached shape, world in an instance
    float radius;    // feet
    float mu;        // friction coefficient
    float kp, kd;    // contact stiffness and damping against other spheres
};

struct shape {
    char *name; // as requested, with any leading "@"
    int count;
    shape_sphere *spheres; // count entries
    const shape *templ;    // null in a cached shape; the cached source in an instance
    float bound_radius;    // max(|centre| + radius), 0 when empty
    // The pose the instance's centres were last placed at: placing it again
    // there (every contact test of a tick does) is skipped.
    int placed;
    float placed_pos[3], placed_rot[9];
};

// The cached shape of that name, loaded on first request; null when the file
// cannot be opened or read (nothing is cached then). Shapes are never freed.
const shape *shape_load(const char *name);

// A private copy of the cached shape (loaded if needed), or null. The caller
// owns it and frees it with shape_free.
shape *shape_instance(const char *name);

// Frees an instance (null is ignored).
void shape_free(shape *s);
// Frees every cached shape; instances and pointers to them must be gone
// (tests that read many shape files).
void shape_cache_free(void);

const char *shape_name(const shape *s);
float shape_bound_radius(const shape *s);

// Writes each sphere's world centre = rot * template centre + pos into the
// instance (rot row-major 3 x 3); nothing to do when it already stands there.
void shape_place(shape *s, const float pos[3], const float rot[9]);
