// The GL state the frame draws on, and the state of its 2D layers.
//
// Start-up sets the state once, inside the first frame: the 3D view relies
// on back-face culling (models, terrain and sky face the camera with their
// counter-clockwise side). A 2D layer (menus and the widget kit, console,
// HUD, result table, loading screen, lens flares, the editor's overlays and
// panel, and the text in all of them) lies over everything drawn before it,
// whichever way its quads are wound and whatever depth or culling the 3D
// view left: it saves the enabled capabilities, draws with culling, depth
// test, lighting, fog and alpha test off, and puts the state back, so the
// next view finds culling on as start-up left it. Layers may nest.
#pragma once

// --- start-up (GL context current) ---
// Clear colour (0.196078, 0.6, 0.8, 0), the colour buffer cleared,
// back-face culling on, pack and unpack alignment 1, and flat shading when
// flat_shading is set.
void glx_startup_state(int flat_shading);

// --- per 2D layer ---
// Saves the enabled capabilities and switches culling, depth test,
// lighting, fog and alpha test off; pair with glx_overlay_end.
void glx_overlay_begin(void);
// Puts back the state the matching glx_overlay_begin saved.
void glx_overlay_end(void);
