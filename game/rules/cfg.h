// Settings: every value the player can adjust, and the settings file.
//
// Each setting is one static record, and the same record is the widget that
// shows it on a menu screen: a choice (a list of names and the current
// index), a slider (a double between a minimum and a maximum) or a text
// field. A few plain ints have no widget. The records start at their
// defaults; start-up then applies the stability preset, graphics preset
// column 0 and the skin lists, and reads "@config" (cfg_read). Shutdown
// writes it back (cfg_write).
//
// "@config" lives in the per-user folder: one "key=value\n" line per
// setting, in a fixed order (general settings, the bike setup block, video
// mode and server, the server-name history, graphics settings, then the
// control bindings). Choices are stored by name, sliders with "%f" and
// clamped to their range when read, texts as they are. Unknown keys, unknown
// choice names and unusable values are skipped with a warning on the log,
// one value at a time; later lines win. The file is written to a temporary
// file and put in place by one rename, so a failed save never costs the
// previous settings.
//
// Control bindings: twenty records, each bound to a key (by key name) or to
// an input axis (by name, with the raw range low..high that maps to 0..1),
// or to nothing. In the file a key binding reads "(k)name", an axis binding
// "(low,high)name". Main thread only.
#pragma once

#include <stdint.h>

struct stream;
struct wenk_axis;

enum {
    CFG_GATE_SLOTS = 40,        // New Race gate choices slot00..slot39
    CFG_SERVER_NAME_CAP = 127,  // characters of the Server field
    CFG_HISTORY_SLOTS = 16,     // server_name_hist00..15
    CFG_HISTORY_SIZE = 128,     // bytes per history slot
    CFG_HISTORY_MAX = 126,      // longest history text accepted
    CFG_LINE_MAX = 1023,        // longest "@config" line read
    CFG_GRAPHICS_SETTINGS = 10, // rows of the graphics preset table
    CFG_GRAPHICS_COLUMNS = 4,   // Compatibility, High FPS, Normal, High Detail
    CFG_OLD_BIKE_NAMES = 4,
    CFG_WINDOW_MIN = 64, // window sizes outside this range are refused
    CFG_WINDOW_MAX = 16384,
};

// --- widget records (values only; drawing and keys belong to the menus) ---

// A row's rectangle in window pixels, x right, y down; all -1 when cleared.
struct widget_rect {
    int32_t x0, y0, x1, y1;
};

struct setting_choice {
    const char *label;
    const char *const *names; // count entries
    int count;                // at least 1
    int index;                // current entry, 0..count-1
    widget_rect rect;
};

struct setting_slider {
    const char *label;
    double value; // minimum..maximum
    double step;
    double minimum, maximum;
    widget_rect rect;
    int bar_start, bar_end; // window pixels, written by each draw
};

struct setting_text {
    const char *label;
    int capacity; // characters
    char *buffer; // capacity + 1 bytes, zero after the text
    int cursor;   // 0..text length
    int insert;   // 1 insert, 0 overwrite
    widget_rect rect;
};

// Selects the first entry named exactly name; 1, or 0 and no change.
int widget_choice_set_by_name(setting_choice *c, const char *name);
// Stores the number text starts with, clamped to the slider's range; 1, or
// 0 and no change when text starts with no finite number.
int widget_slider_set_from_text(setting_slider *s, const char *text);
// Copies at most capacity characters, zero-filling the rest; the cursor
// stays where it is.
void widget_textfield_set(setting_text *f, const char *text);
// The current entry's name.
const char *cfg_choice_name(const setting_choice *c);
// The text of a text field.
const char *cfg_text(const setting_text *f);

// --- general settings, in file order ---
extern int cfg_xres, cfg_yres; // window size, pixels
extern int cfg_draw_fps, cfg_draw_time, cfg_draw_ping, cfg_spy;
extern setting_choice cfg_track;  // names: the tracks' long names
extern setting_choice cfg_record; // No, Yes
extern setting_choice cfg_skill;  // Novice, Amateur, Expert
extern setting_slider cfg_minutes, cfg_laps;
extern setting_choice
    cfg_slot[CFG_GATE_SLOTS]; // Empty, Human, Robot, Robot (2 stroke), Robot (4 stroke)
extern setting_slider cfg_ghost_fade_distance;
extern setting_choice cfg_time_trial_abort; // No, Yes
extern setting_choice cfg_video_mode;       // "Default Fullscreen", "Windowed", then modes
extern setting_text cfg_server_name;
extern setting_slider cfg_ground_detail, cfg_ground_texture_detail;
extern setting_choice cfg_ground_texture_dim; // 32x32 .. 1024x1024: size 32 << index
extern setting_choice cfg_ground_mipmaps;     // No, Yes
extern setting_choice cfg_render_texture;     // Software, Hardware/Copy, Hardware/Direct
extern setting_choice cfg_use_shader;         // No, Yes
extern setting_slider cfg_roost_density;
extern setting_choice cfg_lens_flare, cfg_hide_rider, cfg_rigid_camera; // No, Yes
extern setting_slider cfg_model_detail, cfg_model_texture_detail;
extern setting_slider cfg_fov, cfg_first_person_height, cfg_first_person_angle;
extern setting_slider cfg_volume;
extern setting_choice cfg_playback_mode; // Playback Only, Race Against
extern int cfg_billboard_optimize_lookahead;
extern setting_choice cfg_use_fbo; // never shown; read from old files only

// The track directory "@config" named (interned), "rabbithill" by default;
// start-up selects the Track entry with this directory once the list exists.
extern const char *cfg_configured_track_name;

// Recently connected servers, slot 0 the latest; "" marks an empty slot.
struct server_name_history {
    char slots[CFG_HISTORY_SLOTS][CFG_HISTORY_SIZE];
};
extern server_name_history cfg_server_history;

// --- track choice ---
// Makes the track list the Track choice's entries (long names shown, the
// directory names stored in the file; both arrays stay owned by the caller
// and must live for the run). Selects entry 0. An empty list goes back to
// no list.
void cfg_track_list_set(const char *const *dirs, const char *const *long_names, int count);
// Selects the entry whose directory is dir; 1, or 0 and no change.
int cfg_track_select_dir(const char *dir);
// The directory of the current Track entry; cfg_configured_track_name while no
// track list is set.
const char *cfg_track_dir(void);

// --- graphics presets ---
// Rows: Ground Geometric Detail, Ground Texture Resolution (choice index),
// Ground Texture Levels, Enable Ground Mipmaps, Terrain Rendering Method,
// Model Geometric Detail, Use Shader Programs, Enable Lens Flares, Model
// Texture Detail, Roost Density. Choice rows hold the entry index.
extern const double cfg_graphics_preset[CFG_GRAPHICS_SETTINGS][CFG_GRAPHICS_COLUMNS];
// Copies preset column (0 Compatibility .. 3 High Detail) into the ten
// graphics settings; 1, or 0 for a column out of range (nothing changes).
int cfg_graphics_preset_apply(int column);

// --- old bike names ---
// The current model an old bike name stands for, or name itself when it is
// not one of the four old names (exact match).
const char *cfg_current_bike_name(const char *name);

// --- control bindings ---
enum {
    CFG_BIND_THROTTLE,
    CFG_BIND_FRONT_BRAKE,
    CFG_BIND_REAR_BRAKE,
    CFG_BIND_LEFT,
    CFG_BIND_RIGHT,
    CFG_BIND_CLUTCH,
    CFG_BIND_UPSHIFT,
    CFG_BIND_DOWNSHIFT,
    CFG_BIND_DAB,
    CFG_BIND_BACK_UP,
    CFG_BIND_LEAN_FORWARD,
    CFG_BIND_LEAN_BACKWARD,
    CFG_BIND_PAUSE,
    CFG_BIND_STEP,
    CFG_BIND_REWIND,
    CFG_BIND_SKIP,
    CFG_BIND_PREV,
    CFG_BIND_NEXT,
    CFG_BIND_CONSOLE,
    CFG_BIND_SCREENSHOT,
    CFG_BINDINGS // 20
};

struct control_binding {
    const char *label;         // the Customize Controls row
    const char *key_name;      // interned, or null
    int key_code;              // input event code, from key_name at start-up
    const char *axis_name;     // interned, or null
    wenk_axis *axis;           // opened at start-up from axis_name, or null
    float axis_low, axis_high; // raw/32768 at low gives 0, at high gives 1
    widget_rect rect;
};

// In file order (the enum above); start with their default keys.
extern control_binding cfg_bindings[CFG_BINDINGS];
// The "@config" key of binding i ("throttle_key"), or null out of range.
const char *cfg_binding_key(int i);
// Parses a binding value ("(k)name", a bare key name, or "(low,high)name");
// 1 stored, 0 refused with the binding unchanged (an axis range with a
// non-finite or equal low and high). Key code and axis handle are cleared.
int cfg_parse_binding(control_binding *b, const char *value);

// --- the settings file ---
// Reads "@config" when it exists and applies every usable line; 1 when the
// file was read, 0 when there is none (all settings stay as they are).
int cfg_read(void);
// Applies every line of an open stream as cfg_read does; the number of
// lines skipped with a warning.
int cfg_read_stream(stream *s);
// Reads one settings line into buf (CFG_LINE_MAX + 1 bytes) without its
// trailing CR and LF; 1 read, 0 at the end. A longer line is consumed whole
// and comes back empty with *too_long set to 1.
int cfg_read_line(stream *s, char *buf, int *too_long);
// Writes every setting to s in file order; 1, or 0 when a write failed.
int cfg_write_stream(stream *s);
// Writes "@config" through a temporary file and a rename; 1 saved, 0 failed
// (logged; the previous file, if any, stays).
int cfg_write(void);
// Saves the per-user file name (relative, without "@") with write through
// the file layer's saver (fs_save). 1 saved; 0 failed (logged, old file kept).
int cfg_save_user_file(const char *name, int (*write)(stream *s));
