// Racing lines as fading white line strips (debug display).
#include "view/line_debug.h"

#include <GL/gl.h>

// Draws strips through strided points in immediate mode, between a begin that saves the GL state
// it changes and an end that pops it, so the two must be paired.
void line_debug_begin(void)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
}

void line_debug_strip(const float *first, size_t stride, int count, const float eye[3])
{
    const char *p = (const char *)first;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; i++, p += stride) {
        const float *v = (const float *)p;
        float dx = v[0] - eye[0], dy = v[1] - eye[1], dz = v[2] - eye[2];
        // Reaches the 1/16 floor at a squared distance of 937.5, about 30.6 units from the eye.
        float a = 1 - 0.001f * (dx * dx + dy * dy + dz * dz);
        glColor4f(1, 1, 1, a < 1.0f / 16 ? 1.0f / 16 : a > 1 ? 1 : a);
        glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
}

void line_debug_end(void) { glPopAttrib(); }
