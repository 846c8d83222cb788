// The debug display of recorded racing lines: line strips through 3D points,
// white, fading with the squared distance from the camera (at most to 1/16).
// Drawn with texturing off, blending on and depth writes off, inside one
// begin/end pair.
#pragma once

#include <stddef.h>

// Texturing off, blending on, depth writes off.
void line_debug_begin(void);
// One strip through count points; point i's x, y, z start stride bytes after
// point i - 1's.
void line_debug_strip(const float *first, size_t stride, int count, const float eye[3]);
// Puts texturing, blending, depth writes and the colour back as they were.
void line_debug_end(void);
