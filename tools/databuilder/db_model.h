// Building ".rk" models: meshes of triangles assembled from primitives
// (boxes, tapered cylinders, ellipsoids, tori), each vertex with a position,
// a normal, a texture coordinate and, for skinned models, weights over the
// bones. A model is written as "RK1" (rigid) or "RK2" (skinned): per mesh a
// line "shininess alpha red green blue vertices triangles", the vertices and
// the triangles. Texture coordinates are given here in image space (v = 0 at
// the top row); the file stores 1 - v, as the reader flips it back.
#pragma once

#include "tools/databuilder/db.h"

enum { DB_MAX_BONES = 9 };

// Detail levels of the bike and rider models: 0 the full model, then the
// files "_lod4", "_lod5" and "_lod6" that take over from 16, 32 and 64 ft.
enum { DB_LEVELS = 4 };

struct db_vertex {
    float p[3], n[3], uv[2];
    float w[DB_MAX_BONES];
};

struct db_mesh {
    float shininess, alpha, r, g, b;
    db_vertex *v;
    int nv, cap_v;
    int *tri; // 3 per triangle
    int nt, cap_t;
};

// A region of the texture a primitive maps onto (image space, 0..1).
struct db_uv_rect {
    float u0, v0, u1, v1;
};

// A rigid transform: rotation rows m[0..8] then translation t.
struct db_xform {
    float m[9];
    float t[3];
};

// --- meshes ---
db_mesh db_mesh_make(float shininess, float r, float g, float b);
void db_mesh_free(db_mesh *m);
// Appends a vertex / triangle; the vertex index is returned.
int db_mesh_vertex(db_mesh *m, const float p[3], const float n[3], float u, float v);
void db_mesh_triangle(db_mesh *m, int a, int b, int c);

// --- primitives (each appends to m, mapped onto uv) ---
// Axis-aligned box between corners lo and hi.
void db_prim_box(db_mesh *m, const float lo[3], const float hi[3], db_uv_rect uv);
// A tapered cylinder from a (radius ra) to b (radius rb), with end caps.
void db_prim_cylinder(db_mesh *m, const float a[3], const float b[3], float ra, float rb,
                      int segments, db_uv_rect uv);
// The same without end caps (2 x segments triangles), for tubes whose ends
// are hidden in other parts.
void db_prim_tube(db_mesh *m, const float a[3], const float b[3], float ra, float rb, int segments,
                  db_uv_rect uv);
// An ellipsoid with radii r about c.
void db_prim_ellipsoid(db_mesh *m, const float c[3], const float r[3], int segments, int rings,
                       db_uv_rect uv);
// A torus about the x axis through c: ring radius big; its tube an ellipse
// of radial half-size small and half-width small_x along the axle.
void db_prim_torus_x(db_mesh *m, const float c[3], float big, float small, float small_x,
                     int segments, int sides, db_uv_rect uv);
// A flat quad a, b, c, d (counter-clockwise seen from the front) with its
// texture spanning the whole rect, drawn on both sides when two_sided.
void db_prim_quad(db_mesh *m, const float a[3], const float b[3], const float c[3],
                  const float d[3], db_uv_rect uv, int two_sided);

// --- editing ---
// Transforms the vertices from index first on (positions and normals).
void db_mesh_transform(db_mesh *m, int first, const db_xform *x);
// Sets every vertex from index first on to full weight on one bone.
void db_mesh_bone(db_mesh *m, int first, int bone);
db_xform db_xform_rotation(float ax, float ay, float az, float angle, float tx, float ty, float tz);

// --- files ---
// Writes count meshes as a model; bones 0 gives "RK1", else "RK2" with that
// many bone weights per vertex.
void db_model_write(db_buf *out, const db_mesh *meshes, int count, int bones);
// Writes a collision shape: count spheres of x, y, z, radius, mu, kp, kd.
void db_shape_write(db_buf *out, const float (*spheres)[7], int count);
