// Billboards: sorted far to near by an integer depth key (radix sort, one
// byte per pass), nudged together by texture where that changes nothing on
// screen, and drawn as upright camera-facing quads batched per texture.
//
// The key is the billboard's position along the camera's backward axis in
// 1/1024 ft, offset by 2^24 so that it stays positive within 16384 ft of
// the origin; a billboard is listed when its key is below the camera's (in
// front of the camera plane). Roost particles (the first 2000 entries of
// the table) count their width as nearer, so the big puffs go behind.
#include <GL/gl.h>
#include <math.h>
#include <stdint.h>

#include <vector>

#include "terrain/track.h"
#include "view/scene.h"
#include "view/scene_private.h"

namespace {

int32_t depth_key(double along)
{
    double k = floor(along * 1024.0 + 16777216.0);
    if (!(k > -2147483647.0))
        return k != k ? 0 : -2147483647;
    return k < 2147483647.0 ? (int32_t)k : 2147483647;
}

billboard *billboard_at(int i) { return (billboard *)util_array_at(&current_track.billboards, i); }

// Stable least-significant-digit radix sort of the listed indices by key.
void radix_sort(std::vector<int> &list, std::vector<int> &spare)
{
    spare.resize(list.size());
    for (int shift = 0; shift < 32; shift += 8) {
        int count[257] = {0};
        for (int i : list)
            count[((((uint32_t)billboard_at(i)->sort_key) ^ 0x80000000u) >> shift & 255) + 1]++;
        for (int b = 0; b < 256; b++)
            count[b + 1] += count[b];
        for (int i : list)
            spare[count[(((uint32_t)billboard_at(i)->sort_key) ^ 0x80000000u) >> shift & 255]++] =
                i;
        list.swap(spare);
    }
}

// Left and right base points of b relative to the eye, horizontal plane.
void base_points(const billboard *b, const float eye[3], const float r[3], float left[2],
                 float right[2])
{
    float w = b->aspect * b->size / 2;
    left[0] = b->x - r[0] * w - eye[0];
    left[1] = b->z - r[2] * w - eye[2];
    right[0] = b->x + r[0] * w - eye[0];
    right[1] = b->z + r[2] * w - eye[2];
}

float cross2(const float p[2], const float q[2]) { return p[0] * q[1] - p[1] * q[0]; }

// 1 when billboards l and m do not overlap as seen from the eye.
int separated(const billboard *l, const billboard *m, const float eye[3], const float r[3])
{
    float ll[2], lr[2], ml[2], mr[2];
    base_points(l, eye, r, ll, lr);
    base_points(m, eye, r, ml, mr);
    return cross2(mr, ll) >= 0 || cross2(lr, ml) >= 0;
}

// Pulls the next billboard with the same texture up behind each entry when
// nothing between them overlaps it.
void batch(std::vector<int> &list, int lookahead, const float eye[3], const float r[3])
{
    int n = (int)list.size();
    for (int x = 0; x < n; x++) {
        unsigned int tex = billboard_at(list[x])->texture;
        int y = 1;
        while (y < lookahead && x + y < n && billboard_at(list[x + y])->texture != tex)
            y++;
        if (y < 2 || y >= lookahead || x + y >= n)
            continue;
        const billboard *l = billboard_at(list[x + y]);
        int ok = 1;
        for (int k = x + 1; k < x + y && ok; k++)
            ok = separated(l, billboard_at(list[k]), eye, r);
        if (!ok)
            continue;
        int moved = list[x + y];
        for (int k = x + y; k > x + 1; k--)
            list[k] = list[k - 1];
        list[x + 1] = moved;
    }
}

void quad(const billboard *b, const float r[3])
{
    float w = b->aspect * b->size / 2;
    float lx = b->x - r[0] * w, lz = b->z - r[2] * w, rx = b->x + r[0] * w, rz = b->z + r[2] * w;
    glColor4ub(b->r, b->g, b->b, b->a);
    glTexCoord2f(0, 1);
    glVertex3f(lx, b->y, lz);
    glTexCoord2f(1, 1);
    glVertex3f(rx, b->y, rz);
    glTexCoord2f(1, 0);
    glVertex3f(rx, b->y + b->size, rz);
    glTexCoord2f(0, 0);
    glVertex3f(lx, b->y + b->size, lz);
}

} // namespace

int scene_sort_billboards(const float eye[3], const float rot[9], int lookahead, int *out, int cap)
{
    float z[3] = {rot[2], rot[5], rot[8]};
    int32_t camera_key =
        depth_key((double)z[0] * eye[0] + (double)z[1] * eye[1] + (double)z[2] * eye[2]);
    static std::vector<int> list, spare;
    list.clear();
    for (int i = 0; i < current_track.billboards.count; i++) {
        billboard *b = billboard_at(i);
        if (!b->texture || !b->a)
            continue;
        double along = (double)z[0] * b->x + (double)z[1] * b->y + (double)z[2] * b->z;
        if (i < TRACK_ROOST_BILLBOARDS)
            along += (double)b->aspect * b->size;
        b->sort_key = depth_key(along);
        if (b->sort_key < camera_key)
            list.push_back(i);
    }
    radix_sort(list, spare);
    float r[3] = {z[2], 0, -z[0]};
    float len = sqrtf(r[0] * r[0] + r[2] * r[2]);
    if (!(len > 0))
        return 0; // looking straight up or down: no upright quad faces the camera
    r[0] /= len;
    r[2] /= len;
    if (lookahead > 1)
        batch(list, lookahead, eye, r);
    int n = (int)list.size() < cap ? (int)list.size() : cap;
    for (int i = 0; i < n; i++)
        out[i] = list[i];
    return n;
}

void scene_draw_billboards(const float eye[3], const float rot[9])
{
    int total = current_track.billboards.count;
    if (total <= 0)
        return;
    static std::vector<int> order;
    order.resize((size_t)total);
    int n = scene_sort_billboards(eye, rot, scene_config.billboard_lookahead, order.data(), total);
    if (n == 0)
        return;
    float r[3] = {rot[8], 0, -rot[2]};
    float len = sqrtf(r[0] * r[0] + r[2] * r[2]);
    r[0] /= len;
    r[2] /= len;
    GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthMask(GL_FALSE);
    unsigned int bound = 0;
    int open = 0;
    for (int i = 0; i < n; i++) {
        const billboard *b = billboard_at(order[i]);
        if (!open || b->texture != bound) {
            if (open)
                glEnd();
            bound = b->texture;
            glBindTexture(GL_TEXTURE_2D, bound);
            scene_stats.texture_changes++;
            glBegin(GL_QUADS);
            open = 1;
        }
        quad(b, r);
    }
    if (open)
        glEnd();
    scene_stats.billboards = n;
    glDepthMask(GL_TRUE);
    if (culling)
        glEnable(GL_CULL_FACE);
}
