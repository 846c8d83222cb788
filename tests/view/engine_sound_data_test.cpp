// The builder's engine-sound data: the same bytes every time, and files the
// game reads into profiles whose synthesis runs at the firing frequency.
// The generators are compiled in here (the builder is a program, not a
// library).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tools/databuilder/db_buf.cpp"
#include "tools/databuilder/db_engine_sound.cpp"
#include "view/engine_sound.h"

namespace {

// One file the builder makes: make(buffer, arg) appends its bytes and returns 1, or 0 when arg
// stands for nothing it can make.
struct data_file {
    std::string name;
    int (*make)(db_buf *, int);
    int arg;
};

std::vector<data_file> engine_files()
{
    std::vector<data_file> f;
    const char *classes[] = {"50", "125", "250", "250f", "450f"};
    for (int i = 0; i < 5; i++)
        f.push_back({std::string("default") + classes[i] + ".braap", db_make_engine_braap, i});
    f.push_back({"fourstroke.soundtable", db_make_engine_table, 4});
    f.push_back({"twostroke.soundtable", db_make_engine_table, 2});
    // The argument packs stroke, row and column into decimal digits: fourstroke_r1_l0.raw is 4 *
    // 100 + 1 * 10 + 0 = 410. The digits stay distinct only while rows and columns number ten or
    // fewer.
    for (int stroke : {4, 2})
        for (int r = 0; r < DB_ENGINE_ROWS; r++)
            for (int c = 0; c < DB_ENGINE_COLUMNS; c++)
                f.push_back({std::string(stroke == 4 ? "fourstroke" : "twostroke") + "_r" +
                                 std::to_string(r) + "_l" + std::to_string(c) + ".raw",
                             db_make_engine_samples, stroke * 100 + r * 10 + c});
    return f;
}

std::string make(const data_file &f)
{
    db_buf b = {};
    EXPECT_EQ(f.make(&b, f.arg), 1) << f.name;
    // The length is passed because sample data can hold zero bytes, which would end a plain C
    // string early.
    std::string s((const char *)b.bytes, b.len);
    db_buf_free(&b);
    return s;
}

TEST(EngineSoundData, SameBytesEveryTime)
{
    for (const data_file &f : engine_files()) {
        std::string a = make(f);
        EXPECT_FALSE(a.empty()) << f.name;
        EXPECT_EQ(a, make(f)) << f.name;
    }
    db_buf b = {};
    EXPECT_EQ(db_make_engine_samples(&b, 300), 0); // no such table
    // Index 5 is one past the last of the five classes.
    EXPECT_EQ(db_make_engine_braap(&b, 5), 0);
    db_buf_free(&b);
}

engine_sound slot;

TEST(EngineSoundData, ClassFilesLoadAndRunAtTheirFiringFrequency)
{
    // "@" names the data folder: here, a temporary one.
    ts_folders folders;
    ASSERT_TRUE(ts_folders_open(&folders, "enginedata", nullptr));
    fs_shutdown();
    const std::string &dir = folders.data;
    // Every file is in place before the first load, since profiles name tables and tables name
    // their sample files.
    for (const data_file &f : engine_files()) {
        ASSERT_TRUE(ts_write_file(dir + "/" + f.name, make(f)));
    }
    struct {
        const char *cls;
        int rows;
        float cycles_per_rev;
    } rows[] = {
        {"50", 3, 1}, {"125", 3, 1}, {"250", 3, 1}, {"250f", 3, 0.5f}, {"450f", 3, 0.5f},
    };
    for (auto &r : rows) {
        enginesnd_load(&slot, nullptr, (std::string("@default") + r.cls + ".png").c_str());
        // Set after the load, so that the load cannot overwrite it.
        slot.profile.cycles_per_rev = enginesnd_class_profile(r.cls)->cycles_per_rev;
        ASSERT_TRUE(slot.profile.table) << r.cls;
        EXPECT_EQ(slot.profile.table->rows, r.rows) << r.cls;
        EXPECT_NE(slot.profile.pipe_gains[0], 0) << r.cls;
        EXPECT_GT(slot.profile.bias_count, 1) << r.cls;
        // At 6000 rpm the history repeats once per engine cycle (the bias list
        // varies single cycles by a few rpm).
        engine_input in = {6000, 100, 1, {0, 0, 0}, {0, 0, 0}};
        // Each call asks for 4410 more samples, 0.1 s at 44100 a second. Ten calls make 44100,
        // more than the ring's 32768, so nothing of the previous class is left in it.
        for (int i = 0; i < 10; i++)
            enginesnd_make(&slot, &in, (slot.write_position + 4410) & 32767);
        std::vector<float> x;
        // Copies the newest 16384 samples, oldest first; the mask wraps a start below zero back
        // into the ring.
        for (int i = 0; i < 16384; i++)
            x.push_back(slot.history[(slot.write_position - 16384 + i) & ENGINE_SOUND_MASK]);
        // Samples in one engine cycle: 441 at one cycle per revolution, 882 at half a cycle. Both
        // lie inside the lags searched below.
        int period = (int)lrintf(44100 * 60 / (6000 * r.cycles_per_rev));
        std::vector<double> score(2001, 0);
        double best = 0;
        // Correlates the sound with itself shifted by lag. Dividing by the energy of both
        // stretches keeps the score at 1 or below and comparable between lags, though longer lags
        // overlap less; silence scores 0.
        for (int lag = 200; lag <= 2000; lag++) {
            double sum = 0, e0 = 0, e1 = 0;
            for (size_t i = 0; i + lag < x.size(); i++)
                sum += x[i] * x[i + lag], e0 += x[i] * x[i], e1 += x[i + lag] * x[i + lag];
            score[lag] = e0 > 0 && e1 > 0 ? sum / sqrt(e0 * e1) : 0;
            best = fmax(best, score[lag]);
        }
        // Multiples of the period match about as well as the period itself (441, 882, 1323), so
        // the overall best could be one of them.
        int best_lag = 200; // the first peak within 5% of the best
        while (best_lag < 2000 && score[best_lag] < 0.95 * best)
            best_lag++;
        // The threshold is met on the rising flank, so climb on to the top. The bound keeps
        // best_lag + 1 within the 2001 scores.
        while (best_lag < 2000 && score[best_lag + 1] > score[best_lag])
            best_lag++;
        EXPECT_NEAR(best_lag, period, period * 0.02) << r.cls << " best " << best;
    }
}

} // namespace
