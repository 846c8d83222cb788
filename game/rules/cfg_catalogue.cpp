// The general settings with their defaults, the graphics preset table, the
// track choice and the old bike names.
#include "game/rules/cfg.h"
#include "game/rules/setting_rows.h"

#include <string.h>

// Holds the live state of the game's settings as global records, which menus and the settings file
// change in place. Choices keep an index into a name array, sliders a number, so the preset code
// can copy plain numbers into either. The track functions pair the Track choice with a parallel
// directory array: the list is installed first, then an entry is selected by directory, and the
// current directory is read back when settings are saved. Until a list exists, the configured name
// stands in for it.
static const char *const no_yes[] = {"No", "Yes"};
// The settings file stores these names while code and presets use their positions. Renaming an
// entry makes saved lines with the old name unusable, and reordering changes what a stored index
// means.
static const char *const skill_names[] = {"Novice", "Amateur", "Expert"};
static const char *const slot_names[] = {"Empty", "Human", "Robot", "Robot (2 stroke)",
                                         "Robot (4 stroke)"};
static const char *const fixed_video_modes[] = {"Default Fullscreen", "Windowed"};
static const char *const texture_dims[] = {"32x32",   "64x64",   "128x128",
                                           "256x256", "512x512", "1024x1024"};
// Preset row 4 and the old "use_fbo" key set these by position, so the order must hold: 0
// Software, 1 Hardware/Copy, 2 Hardware/Direct.
static const char *const render_methods[] = {"Software", "Hardware/Copy", "Hardware/Direct"};
static const char *const playback_modes[] = {"Playback Only", "Race Against"};
static const char *const default_track[] = {"rabbithill"};

int cfg_xres = 640, cfg_yres = 480;
int cfg_draw_fps = 0, cfg_draw_time = 0, cfg_draw_ping = 1, cfg_spy = 0;
setting_choice cfg_track = SETTING_CHOICE("Track", default_track, 0);
setting_choice cfg_record = SETTING_CHOICE("Record Demo", no_yes, 0);
setting_choice cfg_skill = SETTING_CHOICE("Robot Skill", skill_names, 0);
setting_slider cfg_minutes = SETTING_SLIDER("Minutes", 0, 1, 0, 60);
setting_slider cfg_laps = SETTING_SLIDER("Laps", 5, 1, 0, 50);

// Gate 20 holds the player, the five gates around it robots.
#define GATE(n) \
    SETTING_CHOICE("Gate " #n, slot_names, (n) == 20 ? 1 : ((n) >= 18 && (n) <= 23 ? 2 : 0))
// Labels count from 1 but the array and file keys from 0: Gate 20, the player's, is cfg_slot[19]
// and is saved as "slot19".
setting_choice cfg_slot[CFG_GATE_SLOTS] = {
    GATE(1),  GATE(2),  GATE(3),  GATE(4),  GATE(5),  GATE(6),  GATE(7),  GATE(8),
    GATE(9),  GATE(10), GATE(11), GATE(12), GATE(13), GATE(14), GATE(15), GATE(16),
    GATE(17), GATE(18), GATE(19), GATE(20), GATE(21), GATE(22), GATE(23), GATE(24),
    GATE(25), GATE(26), GATE(27), GATE(28), GATE(29), GATE(30), GATE(31), GATE(32),
    GATE(33), GATE(34), GATE(35), GATE(36), GATE(37), GATE(38), GATE(39), GATE(40),
};

setting_slider cfg_ghost_fade_distance = SETTING_SLIDER("Ghost Fade Distance", 10, 1, 0, 40);
setting_choice cfg_time_trial_abort = SETTING_CHOICE("Backing Up Aborts Attempt", no_yes, 1);
setting_choice cfg_video_mode = SETTING_CHOICE("Video Mode", fixed_video_modes, 0);

// One byte more than the capacity, so a full-length name still ends in a zero.
static char server_name_buffer[CFG_SERVER_NAME_CAP + 1] = "localhost";
setting_text cfg_server_name = {"Server", CFG_SERVER_NAME_CAP, server_name_buffer, 0,
                                1,        SETTING_NO_RECT};

// The ten graphics defaults equal preset column 0. Start-up applies that column over them, so a
// new default has to be changed in both places.
setting_slider cfg_ground_detail = SETTING_SLIDER("Ground Geometric Detail", 70, 1, 0, 100);
setting_slider cfg_ground_texture_detail = SETTING_SLIDER("Ground Texture Levels", 9, 1, 0, 10);
setting_choice cfg_ground_texture_dim =
    SETTING_CHOICE("Ground Texture Resolution", texture_dims, 1);
setting_choice cfg_ground_mipmaps = SETTING_CHOICE("Enable Ground Mipmaps", no_yes, 1);
setting_choice cfg_render_texture = SETTING_CHOICE("Terrain Rendering Method", render_methods, 0);
setting_choice cfg_use_shader = SETTING_CHOICE("Use Shader Programs", no_yes, 1);
setting_slider cfg_roost_density = SETTING_SLIDER("Roost Density", 1000, 10, 0, 1000);
setting_choice cfg_lens_flare = SETTING_CHOICE("Enable Lens Flares", no_yes, 1);
setting_choice cfg_hide_rider = SETTING_CHOICE("Hide 1st Person Rider", no_yes, 0);
setting_choice cfg_rigid_camera = SETTING_CHOICE("Rigid 3rd person camera", no_yes, 0);
setting_slider cfg_model_detail = SETTING_SLIDER("Model Geometric Detail", 50, 1, 0, 100);
setting_slider cfg_model_texture_detail = SETTING_SLIDER("Model Texture Detail", 9, 1, 0, 10);
setting_slider cfg_fov = SETTING_SLIDER("Field Of View", 110, 1, 10, 170);
// The step is 1/32, which a double holds exactly, so 32 steps add up to exactly 1.
setting_slider cfg_first_person_height = SETTING_SLIDER("1st Person Height", 0, 0.03125, 0, 1);
setting_slider cfg_first_person_angle = SETTING_SLIDER("1st Person Angle", 0, 1, 0, 40);
setting_slider cfg_volume = SETTING_SLIDER("Volume", 10, 1, 0, 10);
setting_choice cfg_playback_mode = SETTING_CHOICE("Playback Mode", playback_modes, 0);
int cfg_billboard_optimize_lookahead = 8;
// Reading "use_fbo" turns this into a rendering method: index 1 gives Hardware/Direct, index 0
// Hardware/Copy. An unknown name leaves the default 1 and so still picks Hardware/Direct.
setting_choice cfg_use_fbo = SETTING_CHOICE("Use Framebuffer Objects", no_yes, 1);

const char *cfg_configured_track_name = "rabbithill";
server_name_history cfg_server_history;

// --- track choice ---

static const char *const *track_dirs; // parallel to cfg_track.names, or null

void cfg_track_list_set(const char *const *dirs, const char *const *long_names, int count)
{
    if (!dirs || !long_names || count < 1) {
        track_dirs = nullptr;
        cfg_track.names = default_track;
        cfg_track.count = 1;
        cfg_track.index = 0;
        return;
    }
    track_dirs = dirs;
    cfg_track.names = long_names;
    cfg_track.count = count;
    // The old index could lie past the end of a shorter list. The configured track has to be
    // selected again after this call.
    cfg_track.index = 0;
}

int cfg_track_select_dir(const char *dir)
{
    if (!track_dirs || !dir)
        return 0;
    // Directories are compared exactly, and the first match wins if one appears twice.
    for (int i = 0; i < cfg_track.count; i++)
        if (strcmp(track_dirs[i], dir) == 0) {
            cfg_track.index = i;
            return 1;
        }
    return 0;
}

const char *cfg_track_dir(void)
{
    // Saving before a list is set therefore writes back the configured name instead of the
    // placeholder entry.
    if (!track_dirs || cfg_track.index < 0 || cfg_track.index >= cfg_track.count)
        return cfg_configured_track_name;
    return track_dirs[cfg_track.index];
}

// --- graphics presets ---

const double cfg_graphics_preset[CFG_GRAPHICS_SETTINGS][CFG_GRAPHICS_COLUMNS] = {
    {70, 50, 70, 90},     // Ground Geometric Detail
    {1, 1, 2, 3},         // Ground Texture Resolution: 64x64, 64x64, 128x128, 256x256
    {9, 7, 9, 10},        // Ground Texture Levels
    {1, 1, 1, 1},         // Enable Ground Mipmaps
    {0, 2, 2, 2},         // Terrain Rendering Method: Software, Hardware/Direct
    {50, 25, 50, 75},     // Model Geometric Detail
    {1, 0, 1, 1},         // Use Shader Programs
    {1, 0, 1, 1},         // Enable Lens Flares
    {9, 7, 9, 10},        // Model Texture Detail
    {1000, 0, 1000, 1000} // Roost Density
};

// Rows are tied to settings by number here, so moving a table row means changing its line below.
// Values are copied without clamping and must already fit each slider's range or choice's count.
// Column 2, for example, gives texture resolution index 2, which is 128x128.
int cfg_graphics_preset_apply(int column)
{
    if (column < 0 || column >= CFG_GRAPHICS_COLUMNS)
        return 0;
    cfg_ground_detail.value = cfg_graphics_preset[0][column];
    cfg_ground_texture_dim.index = (int)cfg_graphics_preset[1][column];
    cfg_ground_texture_detail.value = cfg_graphics_preset[2][column];
    cfg_ground_mipmaps.index = (int)cfg_graphics_preset[3][column];
    cfg_render_texture.index = (int)cfg_graphics_preset[4][column];
    cfg_model_detail.value = cfg_graphics_preset[5][column];
    cfg_use_shader.index = (int)cfg_graphics_preset[6][column];
    cfg_lens_flare.index = (int)cfg_graphics_preset[7][column];
    cfg_model_texture_detail.value = cfg_graphics_preset[8][column];
    cfg_roost_density.value = cfg_graphics_preset[9][column];
    return 1;
}

// --- old bike names ---

static const char *const old_bike_names[CFG_OLD_BIKE_NAMES][2] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

// The result is either a static string or the caller's own pointer, so it may live only as long as
// name does. name must not be null. "crf250" gives "crf250(2008)", and passing that in again
// returns it unchanged.
const char *cfg_current_bike_name(const char *name)
{
    for (int i = 0; i < CFG_OLD_BIKE_NAMES; i++)
        if (strcmp(name, old_bike_names[i][0]) == 0)
            return old_bike_names[i][1];
    return name;
}
