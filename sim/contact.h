// Contact generation: the simulation's own narrow phase over the height-field
// ground and sphere clusters, feeding ODE contact joints.
//
// No ODE collision geometry exists. Wheels are tori (a ring of radius R
// around the axle with a tyre tube of radius r) tested against the terrain
// triangles of the cells under them; collision shapes are spheres tested
// against the triangles and against each other. Each touch becomes one
// contact joint in the one per-step contact group (emptied after every world
// step), or, in direct spring mode, a pair of clamped forces. Every contact's
// soft parameters come from a stiffness kp and a damping kd:
// soft ERP = h kp / (h kp + kd), soft CFM = 1 / (h kp + kd), h = 1/128 s.
// Geometry is single precision; values are converted to ODE's double when a
// contact record is filled. Non-finite geometry never reaches ODE.
#pragma once

#include <ode/ode.h>

#include "sim/shape.h"
#include "terrain/terrain.h"

// A wheel's ground record (two per rider). Depth > 0 means the wheel touched
// something this tick; the other contact fields keep their old values when
// a tick finds nothing.
struct wheel_contact {
    dBodyID body;
    float axle[3];           // axle direction in the body frame, (1, 0, 0)
    float ring_radius;       // R
    float tyre_radius;       // r
    float point[3];          // world contact point
    float point_velocity[3]; // wheel body velocity at the point (slip)
    float normal[3];         // unit, from the ground toward the wheel
    float depth;
    dJointFeedback feedback; // of the last wheel contact joint
};

// The contact part of a wheel_contact, for sphere pairs.
struct contact_record {
    float point[3];
    float point_velocity[3];
    float normal[3];
    float depth;
};

// --- wheels against the ground ---
// Ground test and contact joint of one wheel for this tick; 1 when it
// touches (depth > 0), else 0 with depth 0.
int contact_wheel_terrain(const terrain *t, wheel_contact *w, float friction_scale);
// Deepest torus penetration in the wheel's window; 1 when positive.
int contact_wheel_terrain_depth(const terrain *t, const wheel_contact *w, float point[3],
                                float normal[3], float *depth);
// Roost's cheaper probe: the first hit in centre-out order, no edge test.
int contact_wheel_ground_probe(const terrain *t, const wheel_contact *w, float point[3],
                               float normal[3], float *depth);
// Torus against one triangle tri[9]: the depth (may be negative) with its
// point and normal (not normalised in every case).
float contact_torus_triangle_depth(float point[3], float normal[3], const float c[3],
                                   const float a[3], float R, float r, const float tri[9]);
float contact_torus_triangle_probe(float point[3], float normal[3], const float c[3],
                                   const float a[3], float R, float r, const float tri[9]);
// Nearest approach of the triangle's edges and corners to the ring: the
// distance, with point and normal.
float contact_torus_triangle_edge(const float c[3], const float a[3], float R, float r,
                                  const float tri[9], const float n[3], float point[3],
                                  float normal[3]);
// Point of the circle (centre, axle, radius) nearest to q.
void contact_circle_point_toward(const float c[3], const float a[3], float radius, const float q[3],
                                 float out[3]);

// --- spheres against the ground ---
// Deepest penetration of the sphere into the ground; 1 when positive.
int contact_sphere_terrain_depth(const terrain *t, const float c[3], float radius, float point[3],
                                 float normal[3], float *depth);
float contact_sphere_triangle_depth(float point[3], float normal[3], const float c[3], float radius,
                                    const float tri[9]);
// Every sphere of the instance (placed at pos, rot) against the ground; a
// contact joint per touching sphere when body is not null. 1 when any touched.
int contact_shape_terrain(shape *s, dBodyID body, const float pos[3], const float rot[9],
                          const terrain *t);

// --- spheres against spheres ---
// 1 when the spheres overlap; a contact joint (B, A), or with direct_spring
// a pair of clamped forces; out (may be null) gets the contact seen from A.
int contact_sphere_sphere(const shape_sphere *a, dBodyID body_a, const shape_sphere *b,
                          dBodyID body_b, int direct_spring, contact_record *out);
// Every sphere pair of two placed shapes; 1 when any overlapped.
int contact_shape_shape(shape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9],
                        shape *b, dBodyID body_b, const float pos_b[3], const float rot_b[9],
                        int direct_spring);
// The wheel's tyre against a placed shape; 1 when any sphere touched. Marks
// the wheel as touching when the ground did not.
int contact_shape_wheel(shape *s, dBodyID body, const float pos[3], const float rot[9],
                        wheel_contact *w, int direct_spring);

// --- ground tile curves ---
// Friction of a tile type at squared slip speed s2: linear in s2 between keys.
float contact_tile_friction(const terrain *t, int tile, float s2);
// Rolling resistance pair (light touch, full depth) at travel speed s.
void contact_tile_rolling(const terrain *t, int tile, float s, float out[2]);

// --- helpers shared by the simulation ---
// Fills the soft ERP and CFM of a contact surface from kp and kd.
void contact_soft_params(dSurfaceParameters *surface, float kp, float kd);
// Body position and row-major rotation in single precision.
void contact_body_frame(dBodyID body, float pos[3], float rot[9]);
