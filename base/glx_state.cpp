// The start-up GL state and the saved state around 2D layers.
#include "base/glx_state.h"

#include <GL/gl.h>

// Sets the base GL state and brackets 2D layers with the attribute stack, so each begin needs its
// end.
void glx_startup_state(int flat_shading)
{
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (flat_shading)
        glShadeModel(GL_FLAT);
}

void glx_overlay_begin(void)
{
    // Saves enable flags only: a blend function or depth mask changed inside a layer stays
    // changed.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
}

void glx_overlay_end(void) { glPopAttrib(); }
