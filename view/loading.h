// The loading screen: the title image over black with an optional progress
// message and the build text, drawn while a track or race loads and as the
// title screen. The caller swaps buffers.
#pragma once

#define LOADING_BUILD_TEXT "2011-12-21 snapshot"

extern unsigned int loading_title_texture; // "title.ppm", 0 = not loaded

// --- start-up ---
// Loads the title image at full detail; 1, or 0 when it cannot be read
// (the screen then shows black with the texts).
int loading_screen_init(void);

// --- drawing (GL context current, the view's projection set) ---
// Draws the screen over the frame; a non-empty message is logged and shown.
void scene_draw_loading_screen(const char *message);
