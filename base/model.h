// ".rk" models and their drawing.
//
// A model is its first mesh; the meshes of one file are chained by next, and
// the first mesh also heads the chain of lower-detail models (next_detail,
// by increasing switch distance). Each mesh is one heap block holding the
// record, its arrays and its name; a model owns its meshes, detail models and
// display lists. Skinned meshes (bone_count > 0) hold 2V positions, normals
// and tangents: the skinned result, then the rest pose.
//
// File format (text): "RK1", or "RK2" followed by "B skeleton-name"; then
// meshes to the end of the file, each "S A red green blue V T", V vertices
// (position, normal, u v, and B weights) and T triangles of three vertex
// indices. S >= 0: lit with a highlight of exponent S; -1: environment-mapped
// (these must follow the lit meshes); -2: self-lit. A file not starting with
// "RK" is the older single-mesh form "V T", vertices, triangles. Counts and
// indices are bounded (a mesh breaking them ends the model there).
//
// Models are cached by name with load generations like textures. Names
// beginning with "@" also pick up detail files "<stem>_lod<x>..." among the
// data files, which take over beyond distance 2^x. Drawing needs a current
// GL context; reading works without one (no display lists are made then).
#pragma once

#include <stdint.h>

struct stream;

enum {
    MODEL_MAX_VERTICES = 1 << 18,
    MODEL_MAX_TRIANGLES = 1 << 19,
    MODEL_MAX_BONES = 64,
};

struct mesh {
    const char *name;       // the model's file name
    mesh *next;             // next mesh of the same model, or null
    int32_t generation;     // model load generation of the last use (first mesh)
    int32_t environment;    // first mesh: any mesh is environment-mapped; others: this one is
    uint32_t display_list;  // compiled drawing, or 0
    int32_t vertex_count;   // V
    int32_t triangle_count; // T
    int32_t bone_count;     // B, 0 = rigid
    float colour[4];        // red, green, blue, alpha
    float shininess;        // >= 0 lit, -1 environment-mapped, -2 self-lit
    float *positions;       // 3 per vertex (2V entries when skinned)
    float *normals;         // likewise
    float *tangents;        // likewise
    float *texcoords;       // u, v per vertex (v already 1 - v)
    float *weights;         // B per vertex, summing to 1; null when rigid
    int32_t *indices;       // 3 per triangle
    float switch_distance;  // where this detail model takes over (0 for a base model)
    mesh *next_detail;      // next lower-detail model, or null
};

// --- settings (start-up and the view) ---
// Immediate mode instead of vertex arrays, and the detail scale and bias.
void model_set_draw_options(int immediate, float lod_scale, float lod_bias);
// Camera position of the current view (world coordinates), for the detail choice.
void model_set_camera(const float eye[3]);
// Ambient colours of the track lighting restored after self-lit meshes.
void model_set_track_ambient(const float global[3], const float light0[3]);
// Starts a new model load generation (race set-up).
void model_next_generation(void);

// --- loading ---
// The model for a name: cached, else read (with detail levels for "@" names); null when unreadable.
mesh *model_load(const char *name);
// Reads one model file; null when it is not a model.
mesh *model_read(const char *name);
// Reads one mesh of a file with bone_count bones; null when it does not read completely or breaks the bounds.
mesh *model_read_mesh(struct stream *s, const char *name, int bone_count);
// Deletes the models not used in the current generation.
void model_purge(void);
// Frees a mesh chain, or a detail chain with its meshes, with their display lists.
void model_free_meshes(mesh *m);
void model_free_lods(mesh *m);

// --- queries ---
const char *model_name(const mesh *model);
// 1 when any mesh of the model is environment-mapped.
int model_has_env(const mesh *model);
// The detail level drawn for a camera at distance d.
const mesh *model_choose_detail(const mesh *model, float d);
// 1 when the level drawn at distance d has an environment-mapped mesh (the
// far levels of a model may have none).
int model_env_at(const mesh *model, float d);

// --- per-mesh work ---
void model_compute_tangents(mesh *m);
// Skins a mesh from its rest pose; nothing when bone_count differs from the mesh's.
void model_skin(mesh *m, const float *rest, const float *translation, const float *rotation,
                int bone_count);
// Environment texture coordinates on the processor for a model at position
// turned by rotation and seen from eye (straight up: the image centre).
void model_env_coords(mesh *m, const float eye[3], const float position[3],
                      const float rotation[9]);

// --- drawing (GL context current; without one nothing is drawn) ---
// Lit pass (stops at the first environment mesh) and environment pass.
void model_draw_lit(mesh *model, const float eye[3], const float position[3],
                    const float rotation[9], const float *rest, const float *translation,
                    const float *rotation_bones, int bone_count);
void model_draw_env(mesh *model, const float eye[3], const float position[3],
                    const float rotation[9], const float *rest, const float *translation,
                    const float *rotation_bones, int bone_count);
void model_draw_lit_rigid(mesh *model, const float eye[3], const float position[3],
                          const float rotation[9]);
void model_draw_env_rigid(mesh *model, const float eye[3], const float position[3],
                          const float rotation[9]);
void model_draw_arrays(const mesh *m);
void model_draw_immediate(const mesh *m);
// Every triangle as a closed line loop (editor).
void model_draw_wire(const mesh *m);

// --- export ---
// Writes the mesh as a POV-Ray "mesh2" block; 1 when every write succeeded.
int model_write_pov(const mesh *m, struct stream *s);
