// Game shell options: the command line and the values it sets for the run.
//
// The command line is read by repeated passes over a fixed option table; the
// first option that matches the next argument is applied. An option with a
// value is written "--name value" or "--name=value"; a "--" seen while a value
// option is tried ends the options, and every later argument is plain. At most
// one plain argument is allowed: a demo file to play. Errors go to standard
// error and end the program with status 1 before anything else starts.
#pragma once

#include <stdio.h>

struct loop_state;

// Walks argv; one instance on the stack of main.
struct opt_cursor {
    int remaining; // arguments not yet consumed
    char **next;   // next argument
    int ended;     // 1 after "--"
};

// The values the command line and the settings set for the whole run.
struct shell_options {
    int width, height;    // window client size (settings "xres", "yres")
    int flat_shading;     // --fugly
    int no_vertex_arrays; // --novertexarrays
    int roost_percentage; // 0..1000
    int verbose;          // 0..2
    int practice;
    int texture_level;
    int ground_ring_level;   // first ground ring level
    int ground_texture_size; // pixels
    float erosion;           // 0..1
    float terrain_error_scale;
    float max_detail_distance, detail_fade_end;
    float lod_bias, lod_scale;
    int mmx; // MMX present
    int learning;
    int editor;
    int rotate_lineup;
    int draw_fps, draw_time, draw_ping, draw_render_stats;
    int accurate_skip;
    int print_orientation;
    const char *start_track;    // points into argv, or null
    const char *connect_target; // points into argv, or null
    const char *password;       // points into argv, or null
    double fake_lag;            // seconds 0..1
    int fake_loss;              // percent 0..100
};

// The outcome of reading the command line.
enum {
    SHELL_ARGS_ERROR = 0,     // message written, exit status 1
    SHELL_ARGS_OK = 1,        // all arguments read
    SHELL_ARGS_OPEN_HOME = 2, // --open-home: show the user folder and end with 0
};


extern shell_options shell_opts;

// Options: defaults, settings and the command line.
void shell_options_defaults(shell_options *o);
// Applies the values derived from the settings (all truncations toward zero).
void shell_options_from_settings(shell_options *o, double ground_detail,
                                 double ground_texture_detail, int ground_texture_dim_index,
                                 double model_detail, double model_texture_detail,
                                 double roost_density);
void opt_cursor_init(opt_cursor *c, int argc, char **argv);
// 1 when the next argument is option name (consumed); with value non-null the
// option takes a value (*value null when name was the last argument).
int opt_match(opt_cursor *c, const char *name, const char **value);
// Reads every argument; messages go to err. *demo_arg gets the plain argument
// or null. Returns one of SHELL_ARGS_*.
int shell_parse_args(opt_cursor *c, shell_options *o, loop_state *loop, const char **demo_arg,
                     FILE *err);
