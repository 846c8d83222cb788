// The loading and title screen.
#include <GL/gl.h>

#include "base/font.h"
#include "base/glx_state.h"
#include "base/tex.h"
#include "platform/wenk_log.h"
#include "view/loading.h"
#include "view/scene.h"

// Loads the title image and paints the loading screen: a black quad over the view, the image, an
// optional message and the build text. The texture name carries the image from start-up to
// drawing, where 0 leaves it out. Shapes lie at z = -1, where the view's half extents are the
// screen's edges.
unsigned int loading_title_texture;

int loading_screen_init(void)
{
    loading_title_texture = tex_load("!@title.ppm");
    return loading_title_texture != 0;
}

void scene_draw_loading_screen(const char *message)
{
    float tx = current_view.half_width, ty = current_view.half_height;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glx_overlay_begin();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-tx, -ty, -1), glVertex3f(tx, -ty, -1), glVertex3f(tx, ty, -1),
        glVertex3f(-tx, ty, -1);
    glEnd();
    if (loading_title_texture) {
        glEnable(GL_TEXTURE_2D);
        // GL_DECAL shows an opaque image in its own colours. The mode persists in GL, so
        // GL_MODULATE is set again after the quad.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, loading_title_texture);
        glColor4f(1, 1, 1, 1);
        // Half the side of a centred square that is half the view high.
        float s = ty / 2;
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex3f(-s, s, -1);
        glTexCoord2f(0, 1), glVertex3f(-s, -s, -1);
        glTexCoord2f(1, 1), glVertex3f(s, -s, -1);
        glTexCoord2f(1, 0), glVertex3f(s, s, -1);
        glEnd();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (message && message[0]) {
        wenk_log("%s\n", message);
        // One text line is 1/25 of the view height.
        float a = 2 * ty / 25;
        glPushMatrix();
        glTranslatef(-tx, ty - a, -1);
        glScalef(a, a, a);
        text_draw(1, 1, 1, 1, message);
        glPopMatrix();
    }
    glPushMatrix();
    glTranslatef(tx, -ty, -1);
    glScalef(ty / 16, ty / 16, 1);
    text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, LOADING_BUILD_TEXT);
    glPopMatrix();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glx_overlay_end();
}
