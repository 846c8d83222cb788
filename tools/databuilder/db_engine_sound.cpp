// Engine-sound data made from an engine model. Every cell records
// DB_ENGINE_PERIOD engine cycles at its row's rpm: each cycle a firing pulse
// (a sharp attack decaying over the cycle) excites the exhaust pipe's
// resonance and its first overtones; a four-stroke fires once every two
// revolutions with a long, low thump, a two-stroke every revolution with a
// short buzzy ring of its expansion chamber. Closed throttle (load 0) is
// quieter with more irregular pops. Noise and cycle-to-cycle variation come
// from a fixed-seed generator, so the bytes never change between builds.
#include "tools/databuilder/db_engine_sound.h"

#include <math.h>
#include <stdio.h>

struct engine_model {
    const char *name; // file stem
    float cycles_per_rev;
    float rpm[DB_ENGINE_ROWS];
    float pipe_hz; // resonance of the pipe
    float decay;   // pulse decay, fraction of a cycle
    float buzz;    // weight of the odd overtones
};

static const engine_model db_engine_models[2] = {
    {"fourstroke", 0.5f, {2500, 6500, 11000}, 160.0f, 0.30f, 0.15f},
    {"twostroke", 1.0f, {3000, 7500, 12500}, 360.0f, 0.12f, 0.55f},
};

static const engine_model *db_engine_model(int stroke)
{
    return stroke == 2 ? &db_engine_models[1] : stroke == 4 ? &db_engine_models[0] : 0;
}

struct engine_class {
    const char *bike_class;
    int stroke;
    float pipe_length, pipe_spread, pipe_gain;
    float min_rpm, low_torque, high_torque;
    const char *bias;
};

static const engine_class db_engine_classes[DB_ENGINE_CLASSES] = {
    {"50", 2, 1.2f, 0.2f, -0.30f, 1800, -2.0f, 1.5f, "0 40 -30 20 -25 10"},
    {"125", 2, 1.6f, 0.3f, -0.35f, 1500, -3.0f, 3.5f, "0 25 -20 15 -10"},
    {"250", 2, 2.0f, 0.4f, -0.35f, 1300, -4.0f, 6.0f, "0 20 -15 10"},
    {"250f", 4, 3.8f, 0.7f, -0.30f, 1400, -4.0f, 6.5f, "0 15 -10 5"},
    {"450f", 4, 4.6f, 0.9f, -0.30f, 1200, -5.0f, 9.0f, "0 20 -15 8 -6"},
};

int db_make_engine_braap(db_buf *out, int class_index)
{
    if (class_index < 0 || class_index >= DB_ENGINE_CLASSES)
        return 0;
    const engine_class *c = &db_engine_classes[class_index];
    db_buf_printf(out, "# Engine sound of the %s class\n", c->bike_class);
    db_buf_printf(out, "soundtable @%s.soundtable\n", db_engine_model(c->stroke)->name);
    db_buf_printf(out, "pipe %g %g %g 0 15\n", c->pipe_length, c->pipe_spread, c->pipe_gain);
    db_buf_printf(out, "minrpm %g\n", c->min_rpm);
    db_buf_printf(out, "lowtorque %g\n", c->low_torque);
    db_buf_printf(out, "hightorque %g\n", c->high_torque);
    db_buf_printf(out, "bias %s\n", c->bias);
    db_buf_printf(out, "scale 1\n");
    return 1;
}

int db_make_engine_table(db_buf *out, int stroke)
{
    const engine_model *m = db_engine_model(stroke);
    if (!m)
        return 0;
    db_buf_printf(out, "SOUNDTABLE %d %d\n", DB_ENGINE_ROWS, DB_ENGINE_COLUMNS);
    for (int r = 0; r < DB_ENGINE_ROWS; r++)
        db_buf_printf(out, "%g ", m->rpm[r]);
    db_buf_printf(out, "\n0 1\n");
    for (int r = 0; r < DB_ENGINE_ROWS; r++)
        for (int c = 0; c < DB_ENGINE_COLUMNS; c++)
            db_buf_printf(out, "-1 %d @%s_r%d_l%d.raw\n", DB_ENGINE_PERIOD, m->name, r, c);
    return 1;
}

// A fixed-seed generator: uniform -1..1.
static float db_engine_noise(uint32_t *state)
{
    *state = *state * 1664525u + 1013904223u;
    return (float)(*state >> 8) / 8388608.0f - 1.0f;
}

int db_make_engine_samples(db_buf *out, int arg)
{
    const engine_model *m = db_engine_model(arg / 100);
    int row = arg / 10 % 10, column = arg % 10;
    if (!m || row >= DB_ENGINE_ROWS || column >= DB_ENGINE_COLUMNS)
        return 0;
    const float pi = 3.14159265358979f, rate = 44100.0f;
    float cycle_hz = m->rpm[row] * m->cycles_per_rev / 60.0f;
    int per_cycle = (int)lrintf(rate / cycle_hz);
    float level = column ? 1.0f : 0.35f;
    uint32_t seed = 0x5eed1234u + (uint32_t)arg * 7919u;
    float low = 0;
    for (int c = 0; c < DB_ENGINE_PERIOD; c++) {
        float jitter = db_engine_noise(&seed);
        float strength = level * (1 + (column ? 0.08f : 0.35f) * jitter);
        float tau = m->decay * per_cycle / rate;
        for (int i = 0; i < per_cycle; i++) {
            float t = i / rate;
            float env = expf(-t / tau);
            float ring = sinf(2 * pi * m->pipe_hz * t) + 0.5f * sinf(4 * pi * m->pipe_hz * t) +
                         m->buzz * sinf(6 * pi * m->pipe_hz * t);
            float body = sinf(2 * pi * i / per_cycle) * 0.35f; // the cycle's own swing
            float attack = i < 24 ? 1.0f - i / 24.0f : 0;
            low += 0.1f * (db_engine_noise(&seed) - low);
            float v = strength * (env * (0.45f * ring + attack) + body) + 0.06f * low;
            v *= 0.55f;
            v = v > 0.98f ? 0.98f : v < -0.98f ? -0.98f : v;
            db_buf_u16le(out, (unsigned)(uint16_t)(int16_t)lrintf(v * 32767));
        }
    }
    return 1;
}
