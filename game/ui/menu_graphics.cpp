// Graphics/Sound Setup and Advanced Graphics Setup.
#include "game/ui/menu.h"

#include <GL/gl.h>
#include <string.h>

#include "base/font.h"
#include "base/glx.h"
#include "game/rules/cfg_video_modes.h"
#include "platform/wenk_window.h"
#include "sim/roost.h"

// Runs the Graphics/Sound page and the Advanced Graphics page, both built from rows that edit cfg_
// settings in place. For each page a rows function, a draw function and a key function share one
// row numbering, so a row added to one must be added to the others. The preset rows write a whole
// column of settings, and the label above them is worked out afresh on each draw by comparing the
// settings with the preset table. A video mode is only selected on its own row; the switch row
// below requests it from the window.
#define L WIDGET_PITCH
#define WIDE MENU_LIST_WIDTH
#define PRESET_WIDTH 20.663334f

// With four presets these come to rows 2 to 5, the video mode 6, the switch 7 and the settings 8
// to 13. AG_RENDER and AG_SHADER are the places of cfg_render_texture and cfg_use_shader in
// ag_settings, counted from 1, and must move with them.
enum {
    GS_ADVANCED = 1,
    GS_PRESET,
    GS_VIDEO_MODE = GS_PRESET + CFG_GRAPHICS_COLUMNS,
    GS_SWITCH,
    GS_SETTINGS,
    GS_LAST = GS_SETTINGS + 5,
    AG_FIRST = 1,
    AG_RENDER = 5,
    AG_SHADER = 6,
    AG_LAST = 10,
};

static widget_item gs_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item gs_advanced = {"Advanced Graphics Setup", {-1, -1, -1, -1}};
static widget_item gs_presets[CFG_GRAPHICS_COLUMNS] = {
    {"Use Compatibility Settings", {-1, -1, -1, -1}},
    {"Use High FPS Settings", {-1, -1, -1, -1}},
    {"Use Normal Settings", {-1, -1, -1, -1}},
    {"Use High Detail Settings", {-1, -1, -1, -1}},
};
// Indexed by the column menu_graphics_preset_matched returns, so the order must follow gs_presets.
static const char *const preset_names[CFG_GRAPHICS_COLUMNS] = {
    "Current Settings: Compatibility",
    "Current Settings: High FPS",
    "Current Settings: Normal",
    "Current Settings: High Detail",
};
static widget_item gs_switch = {"Switch To Selected Mode Now", {-1, -1, -1, -1}};

// Rows 8..13 of Graphics/Sound Setup.
static const menu_setting_row gs_settings[] = {
    {&cfg_hide_rider, nullptr},          {&cfg_rigid_camera, nullptr},       {nullptr, &cfg_fov},
    {nullptr, &cfg_first_person_height}, {nullptr, &cfg_first_person_angle}, {nullptr, &cfg_volume},
};

// The ten graphics settings in the preset table's row order.
static const menu_setting_row preset_rows[CFG_GRAPHICS_SETTINGS] = {
    {nullptr, &cfg_ground_detail},
    {&cfg_ground_texture_dim, nullptr},
    {nullptr, &cfg_ground_texture_detail},
    {&cfg_ground_mipmaps, nullptr},
    {&cfg_render_texture, nullptr},
    {nullptr, &cfg_model_detail},
    {&cfg_use_shader, nullptr},
    {&cfg_lens_flare, nullptr},
    {nullptr, &cfg_model_texture_detail},
    {nullptr, &cfg_roost_density},
};

// Rows 1..10 of Advanced Graphics Setup.
static const menu_setting_row ag_settings[AG_LAST] = {
    {nullptr, &cfg_ground_detail},      {nullptr, &cfg_ground_texture_detail},
    {&cfg_ground_texture_dim, nullptr}, {&cfg_ground_mipmaps, nullptr},
    {&cfg_render_texture, nullptr},     {&cfg_use_shader, nullptr},
    {nullptr, &cfg_model_detail},       {nullptr, &cfg_model_texture_detail},
    {nullptr, &cfg_roost_density},      {&cfg_lens_flare, nullptr},
};
static widget_item ag_back = {"Back to Graphics/Sound Menu", {-1, -1, -1, -1}};

// Two more than the last row number: one for row 0 and one for the closing null.
static widget_rect *gs_rows[GS_LAST + 2];
static widget_rect *ag_rows[AG_LAST + 2];

widget_rect *const *menu_rows_graphics_sound(void)
{
    gs_rows[0] = &gs_back.rect;
    gs_rows[GS_ADVANCED] = &gs_advanced.rect;
    for (int i = 0; i < CFG_GRAPHICS_COLUMNS; i++)
        gs_rows[GS_PRESET + i] = &gs_presets[i].rect;
    gs_rows[GS_VIDEO_MODE] = &cfg_video_mode.rect;
    gs_rows[GS_SWITCH] = &gs_switch.rect;
    // The bound is inclusive: GS_LAST - GS_SETTINGS is 5, for six settings.
    for (int i = 0; i <= GS_LAST - GS_SETTINGS; i++)
        gs_rows[GS_SETTINGS + i] = menu_setting_rect(&gs_settings[i]);
    gs_rows[GS_LAST + 1] = nullptr;
    return gs_rows;
}

widget_rect *const *menu_rows_advanced_graphics(void)
{
    ag_rows[0] = &ag_back.rect;
    for (int i = 0; i < AG_LAST; i++)
        ag_rows[AG_FIRST + i] = menu_setting_rect(&ag_settings[i]);
    ag_rows[AG_LAST + 1] = nullptr;
    return ag_rows;
}

// Compares each setting with one column of the preset table and stops at the first difference.
// Choices compare by index and sliders by exact value, so the smallest nudge of a slider breaks
// the match.
static int preset_matches(int column)
{
    for (int r = 0; r < CFG_GRAPHICS_SETTINGS; r++) {
        const menu_setting_row &row = preset_rows[r];
        double want = cfg_graphics_preset[r][column];
        if (row.choice ? row.choice->index != (int)want : row.slider->value != want)
            return 0;
    }
    return 1;
}

// Returns the matching column, or -1 when the settings fit no preset. If two columns hold equal
// values the later one is reported.
int menu_graphics_preset_matched(void)
{
    int found = -1;
    for (int c = 0; c < CFG_GRAPHICS_COLUMNS; c++)
        if (preset_matches(c))
            found = c;
    return found;
}

// The driver strings may be null, and are then shown as "NULL".
static const char *gl_text(const char *s) { return s ? s : "NULL"; }

static void draw_driver_info(widget_cursor *c)
{
    text_draw_centred_shadowed(1, 0, 0, 1, -12.5f, 12.5f,
                               "Some settings will not take effect until next restart");
    widget_translate(c, 0, -1);
    glPushMatrix();
    glScalef(0.75f, 0.75f, 0.75f);
    const char *lines[] = {"Driver info:", gl_text(glx_info.vendor), gl_text(glx_info.renderer),
                           gl_text(glx_info.version)};
    for (const char *line : lines) {
        // Dividing the limits by the 0.75 scale keeps the text centred in the same 25 units as the
        // line above: 12.5 / 0.75 is 16.67, drawn at 12.5.
        text_draw_centred_shadowed(1, 1, 1, 1, -12.5f / 0.75f, 12.5f / 0.75f, line);
        glTranslatef(0, -1, 0);
    }
    glPopMatrix();
}

void menu_draw_graphics_sound(void)
{
    const widget_colour_pair &lab = widget_colours[WIDGET_LABEL];
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Graphics/Sound Setup", &gs_back, &c, &s);
    widget_translate(&c, 0, -L);
    widget_draw_item(&gs_advanced, menu.row == GS_ADVANCED, &c, &s, WIDGET_WIDTH, 0);
    // The preset block is shifted right by 10.666667; the move after the loop takes the same
    // amount back for the full-width rows.
    widget_translate(&c, 10.666667f, -(1.5f + L));
    int matched = menu_graphics_preset_matched();
    widget_label_box(matched >= 0 ? preset_names[matched] : "Current Settings: Custom", lab.text,
                     lab.box, PRESET_WIDTH, 0);
    for (int i = 0; i < CFG_GRAPHICS_COLUMNS; i++) {
        widget_translate(&c, 0, -L);
        widget_draw_item(&gs_presets[i], menu.row == GS_PRESET + i, &c, &s, PRESET_WIDTH, 0);
    }
    widget_translate(&c, -10.666667f, -(1.5f + L));
    widget_draw_choice(&cfg_video_mode, menu.row == GS_VIDEO_MODE, &c, &s, WIDE, 0, 0.5f);
    widget_translate(&c, 0, -L);
    widget_draw_item(&gs_switch, menu.row == GS_SWITCH, &c, &s, WIDE, 0);
    widget_translate(&c, 0, -0.5f);
    for (int i = 0; i <= GS_LAST - GS_SETTINGS; i++) {
        widget_translate(&c, 0, -L);
        menu_draw_setting(&gs_settings[i], menu.row == GS_SETTINGS + i, &c, &s, WIDE, 0.5f);
    }
    widget_translate(&c, 21.003334f, -1.5f);
    draw_driver_info(&c);
    widget_end();
}

// Requests the selected mode: a window of cfg_xres by cfg_yres, or full screen at the size listed
// under the index. An index outside the list returns before the hook, so the shell is told only of
// modes that were requested.
static void switch_mode(wenk_window *w)
{
    int i = cfg_video_mode.index;
    if (i == VIDEO_MODE_WINDOWED)
        wenk_request_mode(w, cfg_xres, cfg_yres, 0);
    else if (i >= 0 && i < cfg_video_modes.count)
        wenk_request_mode(w, cfg_video_modes.widths[i], cfg_video_modes.heights[i],
                          WENK_WINDOW_FULLSCREEN);
    else
        return;
    if (menu_hook.window_mode_set)
        menu_hook.window_mode_set(i);
}

void menu_key_graphics_sound(int key)
{
    if (menu_move_row(key, 0, GS_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&gs_back, key))
            menu_open(MENU_MAIN);
    } else if (row == GS_ADVANCED) {
        if (widget_button_activated(&gs_advanced, key))
            menu_open(MENU_ADVANCED_GRAPHICS);
    } else if (row >= GS_PRESET && row < GS_VIDEO_MODE) {
        // The row offset is the preset column: row 4 applies column 2, "Use Normal Settings".
        if (widget_button_activated(&gs_presets[row - GS_PRESET], key))
            cfg_graphics_preset_apply(row - GS_PRESET);
    } else if (row == GS_VIDEO_MODE)
        widget_choice_key(&cfg_video_mode, key);
    else if (row == GS_SWITCH) {
        // Without a window the button does nothing.
        wenk_window *w = menu_hook.window ? menu_hook.window() : nullptr;
        if (widget_button_activated(&gs_switch, key) && w)
            switch_mode(w);
    } else if (row >= GS_SETTINGS && row <= GS_LAST)
        menu_setting_key(&gs_settings[row - GS_SETTINGS], key);
}

// Hardware/Direct needs framebuffer objects, shader programs a fragment shader.
static int feature_available(int row)
{
    // Only choice 2 of cfg_render_texture depends on the probe; the other choices count as
    // available. An unset hook counts as a missing feature.
    if (row == AG_RENDER)
        return !(cfg_render_texture.index == 2 &&
                 !(menu_hook.probed_framebuffer_object && menu_hook.probed_framebuffer_object()));
    // Reached for every row but AG_RENDER, so the caller must ask only about the two probed rows.
    return menu_hook.probed_fragment_shader && menu_hook.probed_fragment_shader();
}

void menu_draw_advanced_graphics(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Advanced Graphics Setup", &ag_back, &c, &s);
    widget_translate(&c, 0, -(1.5f + L));
    for (int i = 0; i < AG_LAST; i++) {
        int row = AG_FIRST + i;
        // The first row's step down is already part of the move before the loop.
        if (i > 0)
            widget_translate(&c, 0, -L);
        if (row != AG_RENDER && row != AG_SHADER) {
            menu_draw_setting(&ag_settings[i], menu.row == row, &c, &s, WIDE, 0.5f);
            continue;
        }
        // This row is narrower to leave room for the note. Its split falls at 31.67 * 0.66303545 =
        // 20.998, half of the 41.997 that row and note span together.
        menu_draw_setting(&ag_settings[i], menu.row == row, &c, &s, 31.67f, 0.66303545f);
        int ok = feature_available(row);
        const widget_colour_pair &note = widget_colours[ok ? WIDGET_GOOD : WIDGET_BAD];
        glPushMatrix();
        glTranslatef(31.67f + 3 * WIDGET_BORDER, 0, 0);
        // The three borders skipped on the left come off the width too, so the right edge stays at
        // 31.67 + 10.996668 - 0.67 whatever the border size.
        widget_label_box(ok ? "Available" : "Not Available", note.text, note.box,
                         10.996668f - 3 * WIDGET_BORDER - 0.67f, 0.5f);
        glPopMatrix();
    }
    widget_end();
}

void menu_key_advanced_graphics(int key)
{
    if (menu_move_row(key, 0, AG_LAST))
        return;
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&ag_back, key))
            menu_open(MENU_GRAPHICS);
        return;
    }
    // Keeps the index below inside ag_settings.
    if (row < AG_FIRST || row > AG_LAST)
        return;
    const menu_setting_row *r = &ag_settings[row - AG_FIRST];
    menu_setting_key(r, key);
    // Roost density is also held outside the settings, so it is passed on after every key on this
    // row, changed or not. The cast drops any fraction.
    if (r->slider == &cfg_roost_density) {
        roost_config.percentage = (int)cfg_roost_density.value;
        if (menu_hook.roost_set)
            menu_hook.roost_set(roost_config.percentage);
    }
}
