// Engine synthesis: the mixed output's fundamental is the firing frequency,
// the batch size follows the play position, and Doppler, distance and pan
// follow the source's place and motion.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "platform/wenk_audio.h"
#include "view/engine_sound.h"

namespace {

// The first peak of the normalised autocorrelation in lo..hi that comes
// within 5% of the best one: the signal's period in samples.
int period_of(const std::vector<float> &x, int lo, int hi)
{
    double mean = 0;
    for (float v : x)
        mean += v;
    mean /= x.size();
    // Entries below lo stay 0 and are never searched, so the vector is indexed by the lag itself.
    std::vector<double> score(hi + 1, 0);
    double best = 0;
    for (int lag = lo; lag <= hi; lag++) {
        double sum = 0, e0 = 0, e1 = 0;
        for (size_t i = 0; i + lag < x.size(); i++) {
            double a = x[i] - mean, b = x[i + lag] - mean;
            sum += a * b, e0 += a * a, e1 += b * b;
        }
        // Dividing by the energy of both overlapping parts keeps long lags comparable with short
        // ones, though fewer samples overlap there. A silent part scores 0 instead of dividing by
        // zero.
        score[lag] = e0 > 0 && e1 > 0 ? sum / sqrt(e0 * e1) : 0;
        best = fmax(best, score[lag]);
    }
    int lag = lo;
    // A signal that repeats every 441 samples also matches at 882 and 1323, so the overall best
    // lag could be a multiple of the period. Taking the first lag near the best avoids that.
    while (lag < hi && score[lag] < 0.95 * best)
        lag++;
    while (lag < hi && score[lag + 1] > score[lag])
        lag++; // the top of that peak
    return lag;
}

engine_input still_engine(float rpm, float torque)
{
    engine_input in = {rpm, torque, 1, {0, 0, 0}, {0, 0, 0}};
    return in;
}

camera_state camera_at(float x, float y, float z)
{
    camera_state c = {{x, y, z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    return c;
}

engine_sound slot; // large: kept off the stack

TEST(EngineSynth, MixedOutputRepeatsAtTheFiringFrequency)
{
    // A four-stroke fires every second turn: 6000 rpm is 100 turns and 50 cycles a second, and
    // 44100 / 50 gives 882 samples. A two-stroke fires on each turn, which halves the period to
    // 441.
    struct {
        int profile;
        float rpm;
        int period;
    } rows[] = {
        {ENGINE_FOUR_STROKE, 6000, 882}, // 50 cycles/s
        {ENGINE_FOUR_STROKE, 9000, 588}, // 75
        {ENGINE_TWO_STROKE, 6000, 441},  // 100
        {ENGINE_TWO_STROKE, 3000, 882},  // 50
    };
    // One frame of sound at 60 frames per second: 44100 / 60.
    const int block = 735;
    for (auto &r : rows) {
        wenk_audio *a = wenk_audio_open_readback(nullptr, 44100, block);
        ASSERT_TRUE(a);
        // The device is set before the load, which has to leave a sound in the slot. The built-in
        // profile goes in after the load so that the load can't replace it.
        engine_sound_set_audio(a);
        enginesnd_load(&slot, nullptr, nullptr);
        slot.profile = *enginesnd_builtin(r.profile);
        ASSERT_TRUE(slot.sound);
        engine_input in = still_engine(r.rpm, 10);
        camera_state cam = camera_at(0, 0, 0);
        std::vector<float> left;
        for (int frame = 0; frame < 120; frame++) {
            enginesnd_synth_input(&slot, &in, &cam, 1.0f);
            const unsigned char *b = wenk_audio_read_block(a);
            ASSERT_TRUE(b);
            // The first second is left out so that the start of the sound doesn't disturb the
            // measurement. The block holds interleaved unsigned bytes, so even indices are the
            // left channel and 128 is silence.
            if (frame >= 60)
                for (int i = 0; i < block; i++)
                    left.push_back(b[2 * i] - 128.0f);
        }
        engine_sound_free(&slot);
        engine_sound_set_audio(nullptr);
        wenk_audio_close(a);
        int p = period_of(left, 200, 2000);
        EXPECT_NEAR(p, r.period, r.period * 0.01) << r.profile << " at " << r.rpm;
    }
}

TEST(EngineSynth, BatchFollowsThePlayPosition)
{
    // A lead of up to 4410 samples is topped up to 4410, so 4000 gives 410. A larger lead gives a
    // batch of 8820; -20000 counts as one, since it wraps to 12768 in the ring.
    struct {
        int ahead;
        int count;
    } rows[] = {
        {0, 4410}, {4410, 0}, {4000, 410}, {-20000, 8820}, {5000, 8820},
    };
    for (auto &r : rows) {
        enginesnd_load(&slot, nullptr, nullptr);
        engine_input in = still_engine(8000, 0);
        int w = slot.write_position;
        // This sample lies past the end of the batches of up to 4410, so it shows whether they
        // write too far. A batch of 8820 runs over it, hence the condition on the check below.
        float before = slot.history[(w + 5000) & ENGINE_SOUND_MASK];
        int count = enginesnd_make(&slot, &in, (w - r.ahead + 32768) & ENGINE_SOUND_MASK);
        EXPECT_EQ(count, r.count) << r.ahead;
        EXPECT_EQ(slot.write_position, (w + r.count) & ENGINE_SOUND_MASK) << r.ahead;
        if (r.count < 5000) {
            EXPECT_EQ(slot.history[(w + 5000) & ENGINE_SOUND_MASK], before);
        }
    }
    // 8000 rpm four-stroke: 66.7 cycles per second once the first cycle ends.
    enginesnd_load(&slot, nullptr, nullptr);
    engine_input in = still_engine(8000, 0);
    // The play position is put 4410 past the write position, which wraps to a lead of 28358, so
    // each call makes a full 8820 samples.
    for (int i = 0; i < 4; i++)
        enginesnd_make(&slot, &in, (slot.write_position + 4410) & 32767);
    EXPECT_NEAR(slot.cycle_rate, 8000 * 0.5f / 60, 0.01f);
    // Below the floor the engine still turns at 5 cycles per second.
    slot.profile.min_rpm = 100;
    // 200 rpm alone would give 200 * 0.5 / 60, about 1.7 cycles per second. The profile's minimum
    // is lowered to 100 first so that it doesn't hide the fixed floor.
    in.rpm = 200;
    for (int i = 0; i < 40; i++)
        enginesnd_make(&slot, &in, (slot.write_position + 4410) & 32767);
    EXPECT_FLOAT_EQ(slot.cycle_rate, 5.0f);
}

TEST(EngineSynth, DopplerVolumeAndPan)
{
    // The rates fit a speed of sound near 1140: approaching at 100 gives about 44100 * 1140 /
    // 1040. Volume is half at distance 49 and a third at 97, so 49 with factor 0.5 gives a
    // quarter. A volume of -1 means it isn't checked. The first row puts source and camera in one
    // place, where there is no direction to divide out.
    struct {
        float src[3], vel[3], cam[3], cam_vel[3], factor;
        int rate, volume, pan;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, 32767, 0},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 97}, {0, 0, 0}, 1, 44100, 32767 / 3, 0},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 49}, {0, 0, 0}, 0.5f, 44100, 32767 / 4, 0},
        {{0, 0, 0}, {0, 0, 100}, {0, 0, 10}, {0, 0, 0}, 1, 48337, -1, 0},    // approaching
        {{0, 0, 0}, {0, 0, -100}, {0, 0, 10}, {0, 0, 0}, 1, 40545, -1, 0},   // receding
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0, 0, 100}, 1, 40233, -1, 0},    // camera leaves
        {{0, 0, 0}, {0, 0, 1000}, {0, 0, 10}, {0, 0, 0}, 1, 352800, -1, 0},  // capped at 8x
        {{0, 0, 0}, {0, 0, 2000}, {0, 0, 10}, {0, 0, 0}, 1, 352800, -1, 0},  // past sound
        {{5, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, -1, 32767},   // on the right
        {{-5, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, -1, -32767}, // on the left
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 44100, 0, 0},        // muted
    };
    for (auto &r : rows) {
        engine_input in = still_engine(3000, 0);
        memcpy(in.position, r.src, sizeof r.src);
        memcpy(in.velocity, r.vel, sizeof r.vel);
        camera_state cam = camera_at(r.cam[0], r.cam[1], r.cam[2]);
        memcpy(cam.velocity, r.cam_vel, sizeof r.cam_vel);
        engine_output o = enginesnd_place(&in, &cam, r.factor, 1);
        EXPECT_NEAR(o.rate, r.rate, 2) << r.src[0] << " " << r.vel[2] << " " << r.cam[2];
        if (r.volume >= 0) {
            EXPECT_NEAR(o.volume, r.volume, 1) << r.cam[2];
        }
        EXPECT_EQ(o.pan, r.pan) << r.src[0];
    }
}

TEST(EngineSynth, VolumeFactorOfTheFrameLoop)
{
    // Volume runs to 10, so 5 gives 0.5. With other_menu set, 8 gives 0.2 instead of 0.8, and
    // muted gives 0 whatever the others say.
    struct {
        int volume, muted, other_menu;
        float factor;
    } rows[] = {
        {10, 0, 0, 1}, {5, 0, 0, 0.5f}, {10, 1, 0, 0}, {10, 1, 1, 0}, {8, 0, 1, 0.2f},
    };
    for (auto &r : rows)
        EXPECT_FLOAT_EQ(engine_sound_volume_factor(r.volume, r.muted, r.other_menu), r.factor);
}

} // namespace
