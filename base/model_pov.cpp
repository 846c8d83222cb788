// Writing a mesh as a POV-Ray "mesh2" block.
#include "base/model.h"
#include "base/stream.h"

// One vector list: its header, the count and one "<...>" line per entry,
// a comma after all but the last.
static int write_list(stream *s, const char *title, const float *v, int n, int dims)
{
    int ok = fs_printf(s, "\t%s {\n\t\t%d\n", title, n);
    for (int i = 0; i < n && ok; i++) {
        const char *sep = i + 1 < n ? "," : "";
        const float *p = v + (size_t)i * dims;
        ok = dims == 3 ? fs_printf(s, "\t\t<%f,%f,%f>%s\n", p[0], p[1], p[2], sep)
                       : fs_printf(s, "\t\t<%f,%f>%s\n", p[0], p[1], sep);
    }
    return ok && fs_printf(s, "\t}\n");
}

int model_write_pov(const mesh *m, stream *s)
{
    int ok = fs_printf(s, "mesh2 {\n");
    ok = ok && write_list(s, "vertex_vectors", m->positions, m->vertex_count, 3);
    ok = ok && write_list(s, "normal_vectors", m->normals, m->vertex_count, 3);
    ok = ok && write_list(s, "uv_vectors", m->texcoords, m->vertex_count, 2);
    ok = ok && fs_printf(s, "\tface_indices {\n\t\t%d\n", m->triangle_count);
    for (int i = 0; i < m->triangle_count && ok; i++) {
        const int32_t *t = m->indices + 3 * i;
        ok = fs_printf(s, "\t\t<%d,%d,%d>%s\n", (int)t[0], (int)t[1], (int)t[2],
                       i + 1 < m->triangle_count ? "," : "");
    }
    return ok && fs_printf(s, "\t}\n}\n");
}
