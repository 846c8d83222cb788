// Engine synthesis: four sample players crossfaded over the sound table by
// rpm and load, through the pipe comb filter, kept 0.1 s ahead of playback;
// then Doppler rate, distance volume and pan from the camera.
#include <math.h>
#include <string.h>

#include <ode/ode.h>

#include "base/mathlib.h"
#include "platform/wenk_audio.h"
#include "sim/rider.h"
#include "view/engine_sound.h"

// Cycle increment per sample; the rate stays below the output rate so one
// sample never spans a whole cycle.
static int cycle_increment(float cycle_rate)
{
    return (int)rintf(cycle_rate / ENGINE_RATE_HZ * (float)ENGINE_PHASE_ONE);
}

// Sets a player at the start of one cycle of the cell's recording. The recording holds period
// cycles, so the cycle number wraps there. enginesnd_make then steps the player until the next
// cycle_start resets it or its samples run out.
static void player_start(engine_player *pl, const sound_cell *cell, float weight, int counter,
                         float cycle_rate)
{
    unsigned n = (unsigned)counter;
    if (cell->remap_count)
        n = (unsigned)cell->remap[n % (unsigned)cell->remap_count];
    // Samples per recorded engine cycle: 44100 samples over 10 cycles give 4410, so cycle 13
    // starts at sample 3 * 4410 = 13230. Phase and step count in 1/1024 sample, which leaves 22
    // bits for the sample index.
    float q = (float)cell->sample_count / cell->period;
    pl->samples = cell->samples;
    pl->sample_count = cell->sample_count;
    pl->weight = weight;
    pl->phase = (uint32_t)(q * (float)(n % (unsigned)cell->period)) * 1024u;
    pl->step = (uint32_t)(cycle_rate / ENGINE_RATE_HZ * q * 1024);
}

// A new engine cycle at rpm r: picks the four cells around (r, load).
static void cycle_start(engine_sound *s, float r, float load)
{
    const engine_profile *p = &s->profile;
    const sound_table *t = p->table;
    int R = t->rows, C = t->columns;
    int i = 0, j = 0;
    // Both searches stop at the first larger entry, so the table must ascend; rpm is read from
    // column 0 and load from row 0 only.
    while (i < R && !(t->cells[i * C].rpm > r))
        i++;
    while (j < C && !(t->cells[j].load > load))
        j++;
    // With rows at 2000, 4000 and 6000 rpm, r = 5000 gives i = 2, F = 1 and G = 2. Outside the
    // table both indices fall on the same edge row; columns work alike.
    int F = i - 1 < 0 ? 0 : i - 1 > R - 1 ? R - 1 : i - 1, G = i < R - 1 ? i : R - 1;
    int I = j - 1 < 0 ? 0 : j - 1 > C - 1 ? C - 1 : j - 1, J = j < C - 1 ? j : C - 1;
    // Subtracting a cycle instead of zeroing keeps the overshoot, so the rounding to whole samples
    // does not add up into a lower pitch.
    s->cycle_phase -= ENGINE_PHASE_ONE;
    s->cycle_counter++;
    s->cycle_rate = fmaxf(5.0f, r * p->cycles_per_rev / 60.0f);
    if (!(s->cycle_rate < ENGINE_RATE_HZ / 2))
        s->cycle_rate = ENGINE_RATE_HZ / 2;
    float rf = t->cells[F * C].rpm, rg = t->cells[G * C].rpm;
    float lf = t->cells[I].load, lg = t->cells[J].load;
    // Equal indices would divide by zero; 1 puts the full weight on the G or J side, so the four
    // weights below still sum to one.
    float u = F == G ? 1 : m_clampf((r - rf) / (rg - rf), 0, 1);
    float v = I == J ? 1 : m_clampf((load - lf) / (lg - lf), 0, 1);
    int c = s->cycle_counter;
    // For u = 0.5 and v = 0.25 the weights are 0.375, 0.375, 0.125 and 0.125. The shared counter
    // and rate start all four players on the same engine cycle.
    player_start(&s->players[0], &t->cells[F * C + I], (1 - u) * (1 - v), c, s->cycle_rate);
    player_start(&s->players[1], &t->cells[G * C + I], u * (1 - v), c, s->cycle_rate);
    player_start(&s->players[2], &t->cells[F * C + J], v * (1 - u), c, s->cycle_rate);
    player_start(&s->players[3], &t->cells[G * C + J], u * v, c, s->cycle_rate);
}

int enginesnd_make(engine_sound *s, const engine_input *in, int play_position)
{
    engine_profile *p = &s->profile;
    int w = s->write_position & ENGINE_SOUND_MASK;
    // Ring distance from the write position to the lead point ahead of playback. The second modulo
    // keeps it in 0..32767 when the first one leaves a negative remainder.
    int count = ((play_position - w + 32768 + ENGINE_SOUND_LEAD) % 32768 + 32768) % 32768;
    if (count == 0 || !p->table)
        return 0;
    if (count > ENGINE_SOUND_MAX_BATCH)
        count = ENGINE_SOUND_MAX_BATCH;
    float rpm = isfinite(in->rpm) ? in->rpm : 0;
    float span = p->high_torque - p->low_torque;
    // Torque 15 between low -10 and high 40 gives load 0.5. Equal limits can make 0/0, and a NaN
    // that passes the clamp becomes load 0 below.
    float load = m_clampf((in->torque - p->low_torque) / span, 0, 1);
    if (!isfinite(load))
        load = 0;
    int A = cycle_increment(s->cycle_rate);
    float *h = s->history;
    for (int k = 0; k < count; k++) {
        float x = 0;
        // Positions ahead of w still hold the ring's previous lap, so a positive delay d reads the
        // output from ring size minus d samples ago. This must run before h[w] is overwritten.
        for (int b = 0; b < ENGINE_PIPE_BANDS; b++)
            x += p->pipe_gains[b] * h[(w + p->pipe_delays[b]) & ENGINE_SOUND_MASK];
        for (int q = 0; q < ENGINE_PLAYERS; q++) {
            engine_player *pl = &s->players[q];
            uint32_t i = pl->phase / 1024u;
            // A player past its last sample adds nothing; it does not loop.
            if (i < (uint32_t)pl->sample_count)
                x += pl->weight * pl->samples[i];
            pl->phase += pl->step;
        }
        // The filter feeds on its own output, so this limit also bounds what later samples read
        // back.
        x = x < -16 ? -16 : x > 16 ? 16 : x;
        h[w] = x;
        s->cycle_phase += A;
        if (s->cycle_phase > ENGINE_PHASE_ONE - 1) {
            int c = s->cycle_counter;
            // The rpm glides from the previous batch's value to the new one: from 4000 to 5000, a
            // cycle starting halfway through the batch gets 4500. Bias and scale then vary it by
            // cycle number, each table repeating at its own length.
            float r = s->previous_rpm + (rpm - s->previous_rpm) * k / count;
            r = (r + p->bias[(unsigned)c % (unsigned)p->bias_count]) *
                p->scale[(unsigned)c % (unsigned)p->scale_count];
            r = fmaxf(r, p->min_rpm);
            cycle_start(s, r, load);
            float th = m_clampf(in->throttle, 0, 1);
            s->throttle_gain = p->gain_closed + (p->gain_full - p->gain_closed) * th;
            // The cycle just started has a new rate; a stale increment would put the cycle length
            // out of step with the players.
            A = cycle_increment(s->cycle_rate);
        }
        w = (w + 1) & ENGINE_SOUND_MASK;
    }
    s->write_position = w;
    s->previous_rpm = rpm;
    return count;
}

engine_output enginesnd_place(const engine_input *in, const camera_state *cam, float volume_factor,
                              float output_gain)
{
    float d[3], n[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
        d[i] = cam->position[i] - in->position[i];
    float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float R = sqrtf(r2), ratio = 1;
    // Closer than 1/32 unit the direction is undefined, so n stays zero, the pitch ratio 1 and the
    // pan central. The negated test sends a NaN distance the same way.
    int near = !(r2 >= 1.0f / 1024);
    if (!near) {
        for (int i = 0; i < 3; i++)
            n[i] = d[i] / R;
        // a falls as the bike nears the camera and b falls as the camera moves away from the bike.
        // A bike approaching a still camera at a tenth of the speed of sound gives 1 / 0.9, a
        // pitch 1.11 times higher.
        float a = 1 - (in->velocity[0] * n[0] + in->velocity[1] * n[1] + in->velocity[2] * n[2]) /
                          ENGINE_SPEED_OF_SOUND;
        float b =
            1 - (cam->velocity[0] * n[0] + cam->velocity[1] * n[1] + cam->velocity[2] * n[2]) /
                    ENGINE_SPEED_OF_SOUND;
        // Past an eightfold rise (or at and beyond the speed of sound) the
        // pitch stays at the top of its range.
        ratio = 8 * a >= b ? b / a : 8;
    }
    if (!isfinite(ratio))
        ratio = 1;
    float dist = near ? 0 : R;
    // Volume is full up to distance 1, half at 49 and a third at 97.
    float vol = volume_factor * output_gain * 32767 / fmaxf(1, 1 + (dist - 1) / 48);
    vol = vol < 0 ? 0 : vol > 32767 ? 32767 : vol;
    float rate = ratio * ENGINE_RATE_HZ;
    rate = rate < 100 ? 100 : rate > 1000000 ? 1000000 : rate;
    // The first column of the rotation is the camera's right axis.
    float side =
        near ? 0 : n[0] * cam->rotation[0] + n[1] * cam->rotation[3] + n[2] * cam->rotation[6];
    engine_output out;
    out.rate = (int)rate;
    out.volume = isfinite(vol) ? (int)vol : 0;
    // n points from the bike to the camera, so a bike on the right gives a negative side; the sign
    // change makes its pan positive.
    out.pan = isfinite(side) ? (int)(-side * 32767) : 0;
    return out;
}

void enginesnd_synth_input(engine_sound *s, const engine_input *in, const camera_state *cam,
                           float volume_factor)
{
    int count = enginesnd_make(s, in, wenk_sound_get_position(s->sound));
    if (count > 0) {
        unsigned char bytes[ENGINE_SOUND_MAX_BATCH];
        // enginesnd_make has already moved write_position past the batch, so its start lies count
        // samples back.
        int start = (s->write_position - count) & ENGINE_SOUND_MASK;
        for (int i = 0; i < count; i++) {
            // Maps -1..1 to 0..254 with silence at 127 and clips louder samples. Only the bytes
            // are clipped; the history keeps the full value for the pipe filter.
            float v = rintf(s->history[(start + i) & ENGINE_SOUND_MASK] * 127 + 127);
            bytes[i] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        wenk_sound_write(s->sound, count, bytes, start);
    }
    engine_output o = enginesnd_place(in, cam, volume_factor, s->output_gain);
    wenk_sound_set_rate(s->sound, o.rate);
    wenk_sound_set_volume(s->sound, o.volume);
    wenk_sound_set_pan(s->sound, o.pan);
}

void enginesnd_synth(const rider *r, engine_sound *s, int slot, float volume_factor)
{
    (void)slot;
    engine_input in;
    in.rpm = bike_engine_rpm(r);
    in.torque = bike_engine_torque(r);
    in.throttle = r->controls.throttle;
    // Without a frame body the bike counts as standing still at the origin.
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const dReal *p = frame ? dBodyGetPosition(frame) : 0;
    const dReal *v = frame ? dBodyGetLinearVel(frame) : 0;
    for (int i = 0; i < 3; i++) {
        in.position[i] = p ? (float)p[i] : 0;
        in.velocity[i] = v ? (float)v[i] : 0;
    }
    enginesnd_synth_input(s, &in, &current_camera, volume_factor);
}
