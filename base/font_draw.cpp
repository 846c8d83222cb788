// Text layout in line heights and drawing it with the main font.
//
// From (0, 0), x right and y up: a character advances x by its advance, a
// blank by the blank's advance, a tab moves x to the next multiple of eight
// blanks strictly beyond x, a line feed to x = 0 one line down and a carriage
// return to x = 0.
#include <GL/gl.h>
#include <math.h>

#include "base/font.h"
#include "base/tex.h"

// Walks the layout; emit (when given) receives every drawn character.
template <typename F> static float layout(const char *text, F emit)
{
    const float *adv = font_main.advances;
    float x = 0, y = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (*c == '\n') {
            x = 0;
            y -= 1;
        } else if (*c == '\r') {
            x = 0;
        } else if (*c == '\t') {
            float s = 8 * adv[' '];
            if (s > 0)
                x = s * floorf(x / s) + s;
        } else if (*c == ' ') {
            x += adv[' '];
        } else {
            emit(x, y, adv[*c], *c);
            x += adv[*c];
        }
    }
    return x;
}

float text_width(const char *text)
{
    return layout(text, [](float, float, float, unsigned char) {});
}

int text_layout(const char *text, text_glyph *out, int max)
{
    int n = 0;
    layout(text, [&](float x, float y, float a, unsigned char c) {
        if (n < max)
            out[n++] = {x, y, a, c};
    });
    return n;
}

void text_draw(float r, float g, float b, float a, const char *text)
{
    if (!font_main.texture || !tex_gl_available())
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, font_main.texture);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    layout(text, [](float x, float y, float adv, unsigned char c) {
        const float *t = font_main.rectangles[c];
        glTexCoord2f(t[0], t[3]);
        glVertex2f(x, y);
        glTexCoord2f(t[2], t[3]);
        glVertex2f(x + adv, y);
        glTexCoord2f(t[2], t[1]);
        glVertex2f(x + adv, y + 1);
        glTexCoord2f(t[0], t[1]);
        glVertex2f(x, y + 1);
    });
    glEnd();
}

void text_draw_white(const char *text) { text_draw(1, 1, 1, 1, text); }

static void draw_at(float r, float g, float b, float a, float dx, float dy, const char *text)
{
    if (!font_main.texture || !tex_gl_available())
        return;
    glPushMatrix();
    glTranslatef(dx, dy, 0);
    text_draw(r, g, b, a, text);
    glPopMatrix();
}

static void draw_shadowed_at(float r, float g, float b, float a, float dx, const char *text)
{
    draw_at(0, 0, 0, a * 0.5f, dx + 1.0f / 16, -1.0f / 16, text);
    draw_at(r, g, b, a, dx, 0, text);
}

void text_draw_shadowed(float r, float g, float b, float a, const char *text)
{
    draw_shadowed_at(r, g, b, a, 0, text);
}

void text_draw_shadowed_white(const char *text) { text_draw_shadowed(1, 1, 1, 1, text); }

void text_draw_centred(float r, float g, float b, float a, float left, float right,
                       const char *text)
{
    draw_at(r, g, b, a, left + ((right - left) - text_width(text)) / 2, 0, text);
}

void text_draw_centred_shadowed(float r, float g, float b, float a, float left, float right,
                                const char *text)
{
    draw_shadowed_at(r, g, b, a, left + ((right - left) - text_width(text)) / 2, text);
}

void text_draw_right_shadowed(float r, float g, float b, float a, float right, const char *text)
{
    draw_shadowed_at(r, g, b, a, right - text_width(text), text);
}
