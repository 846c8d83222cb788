// What the rider drawing's texture binds and shader program switches cost on
// the current GL: forty riders' worth of the changes one rider makes (five
// textures with the lit program, the environment pass, back to fixed
// function), each followed by one small textured triangle, against the same
// triangles drawn without the changes. Arg 0: the texture binds alone; 1:
// the program switches alone; 2: both, through the rider drawing's own
// calls. Reports the difference per frame and per change.
#include <benchmark/benchmark.h>

#include "base/shader.h"
#include "bench/view/view_bench.h"
#include "view/riderdraw.h"
#include "view/scene.h"

namespace {

const int RIDERS = 40, TEXTURES = 5;

void small_triangle(float x)
{
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0), glVertex3f(x, -0.5f, -1);
    glTexCoord2f(1, 0), glVertex3f(x + 0.01f, -0.5f, -1);
    glTexCoord2f(0, 1), glVertex3f(x, -0.49f, -1);
    glEnd();
}

enum { TEXTURE_BINDS = 0, PROGRAM_SWITCHES = 1, RIDER_CALLS = 2, NO_CHANGES = 3 };

void bind(unsigned int tex, int kind)
{
    if (kind == TEXTURE_BINDS)
        glBindTexture(GL_TEXTURE_2D, tex);
    else if (kind == PROGRAM_SWITCHES)
        shader_use(SHADER_LIT);
    else if (kind == RIDER_CALLS)
        riderdraw_bind_textures(tex, 0, 0);
}

// One frame of forty riders: 13 triangles each, with the changes of kind
// between them; returns the texture binds made (program switches are
// counted by the shader module).
int frame(const unsigned int *tex, unsigned int env, int kind)
{
    int n = 0;
    for (int r = 0; r < RIDERS; r++) {
        float x = -0.5f + r * 0.02f;
        for (int t = 0; t < TEXTURES; t++) {
            bind(tex[t], kind);
            n += kind == TEXTURE_BINDS || kind == RIDER_CALLS;
            small_triangle(x);
        }
        if (kind == TEXTURE_BINDS || kind == RIDER_CALLS)
            glBindTexture(GL_TEXTURE_2D, env), n++;
        for (int t = 0; t < TEXTURES; t++) {
            if (kind == RIDER_CALLS)
                riderdraw_bind_detail_texture(0);
            else if (kind == PROGRAM_SWITCHES)
                shader_use(SHADER_ENV);
            small_triangle(x);
        }
        if (kind == RIDER_CALLS || kind == PROGRAM_SWITCHES)
            shader_use(SHADER_FIXED);
        small_triangle(x);
        small_triangle(x);
        small_triangle(x);
    }
    return n;
}

void BM_RiderStateChanges(benchmark::State &state)
{
    view_bench_window gl;
    if (!gl.open()) {
        state.SkipWithError(gl.error);
        gl.close();
        return;
    }
    unsigned int tex[TEXTURES + 1];
    glGenTextures(TEXTURES + 1, tex);
    unsigned char px[16 * 16 * 3];
    for (int t = 0; t <= TEXTURES; t++) {
        memset(px, 40 * t, sizeof px);
        glBindTexture(GL_TEXTURE_2D, tex[t]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    }
    glEnable(GL_TEXTURE_2D);
    double with = 0, without = 0;
    long frames = 0, changes = 0;
    for (auto _ : state) {
        double t0 = view_bench_now();
        shader_state.switches = 0;
        changes += frame(tex, tex[TEXTURES], (int)state.range(0));
        changes += shader_state.switches;
        glFinish();
        double t1 = view_bench_now();
        frame(tex, tex[TEXTURES], NO_CHANGES);
        glFinish();
        double t2 = view_bench_now();
        with += t1 - t0;
        without += t2 - t1;
        frames++;
    }
    double n = frames > 0 ? (double)frames : 1;
    state.counters["changes_per_frame"] = (double)changes / n;
    state.counters["cost_us_per_frame"] = (with - without) * 1e6 / n;
    state.counters["cost_us_per_change"] = changes ? (with - without) * 1e6 / (double)changes : 0;
    glDeleteTextures(TEXTURES + 1, tex);
    gl.close();
}
BENCHMARK(BM_RiderStateChanges)
    ->Arg(TEXTURE_BINDS)
    ->Arg(PROGRAM_SWITCHES)
    ->Arg(RIDER_CALLS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

} // namespace
