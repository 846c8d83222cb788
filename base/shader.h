// The five built-in shader programs and switching between them.
//
// Slot 0 is the fixed-function pipeline; slots 1..5 hold "lit" (per-pixel
// lit, textured, fogged), "env" (environment-mapped), "norm_lit" ("lit" with a
// tangent-space normal map), "norm_env" ("env" with a normal map) and
// "norm_spec_lit" ("norm_lit" with a specular map). Texture unit 0 holds the
// colour or environment image ("tex"), unit 1 the normal map ("nmap"), unit 2
// the specular map ("smap"); the tangent arrives as texture coordinate set 1.
// GLSL 1.10 over the fixed-function state (lights, material, fog).
//
// When a program fails to build every slot is emptied and the shader flags
// of the probe are cleared, so models and terrain draw through fixed
// function (and the processor's environment mapping) instead.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

enum {
    SHADER_FIXED = 0,
    SHADER_LIT = 1,
    SHADER_ENV = 2,
    SHADER_NORM_LIT = 3,
    SHADER_NORM_ENV = 4,
    SHADER_NORM_SPEC_LIT = 5,
    SHADER_SLOTS = 6,
};

struct shader_slots {
    GLhandleARB program[SHADER_SLOTS]; // slot 0 always 0
    GLhandleARB vertex[SHADER_SLOTS];
    GLhandleARB fragment[SHADER_SLOTS];
    int current;                       // slot in use
    int switches;                      // program changes; the scene renderer zeroes it each frame
    GLint envmat_env, envmat_norm_env; // "envmat" locations, -1 until first asked
};

extern shader_slots shader_state;

// Builds all five programs when the probe found both shader kinds; 1 when
// all were built, else 0 (also without shader support).
int shader_init_programs(void);
// Builds one program from two sources into its slots; 1, or 0 after
// emptying every slot (the logs say why).
int shader_build_program(int program_slot, int vertex_slot, int fragment_slot,
                         const char *vertex_source, const char *fragment_source, const char *name);
// Selects slot 0..5 (counting a switch); nothing for the current slot or above 5.
void shader_use(int slot);
// Sets "envmat" of "env" and "norm_env" to the transpose of m; ends on slot 0.
void shader_set_envmat(const float m[9]);

// The sources of slot 1..5 (for tests and tools).
const char *shader_vertex_source(int slot);
const char *shader_fragment_source(int slot);
const char *shader_program_name(int slot);
