// The audio front end and its drivers: driver choice by the options, the
// readback driver's blocks, the fragment-queue settings and the buffer
// device's attenuations. Option and driver state is per process, so the
// cases that set options run in child processes.
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "platform/wenk_audio_drivers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs body in a child with the given WENK_OPTIONS and the dummy audio
// device; body's return value is the exit status.
int in_child(const char *options, const std::function<int()> &body)
{
    // The child gets a copy of the parent's memory, so the options it sets and the driver it opens
    // end with it and the next case starts from the parent's unchanged state.
    pid_t pid = fork();
    if (pid == 0) {
        wenk_log_reset();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (options)
            setenv("WENK_OPTIONS", options, 1);
        else
            unsetenv("WENK_OPTIONS");
        // _exit skips the atexit handlers and the stdio buffers copied from the parent, so the
        // test runner's output is not written twice. Only the low 8 bits of the value reach
        // waitpid, so bodies must return 0 to 255.
        _exit(body());
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // A child killed by a signal yields -1, which no case expects, so a crash fails the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WenkAudio, ReadbackBlocksAndOneDriverAtATime)
{
    wenk_audio *a = wenk_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(wenk_audio_current_driver(), &wenk_audio_readback_driver);
    EXPECT_EQ(wenk_audio_open(nullptr), nullptr); // already open
    EXPECT_EQ(wenk_audio_open_readback(nullptr, 88320, 690), nullptr);
    EXPECT_EQ(wenk_audio_update(a), 1);

    std::vector<unsigned char> tone(1000);
    // Samples alternate between the two extremes and never sit at the middle value 128, so a block
    // that holds the tone must differ from silence.
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = i % 2 ? 255 : 0;
    wenk_sound *s = wenk_sound_new(a, 1000, tone.data(), 22050); // 4000 bytes at 88320
    ASSERT_NE(s, nullptr);
    wenk_sound_set_loop(s, 1);
    ASSERT_TRUE(wenk_sound_play(s));
    const unsigned char *block = wenk_audio_read_block(a);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(wenk_sound_get_position(s), 690);
    bool any_sound = false;
    // A block is 690 frames of two one-byte sides, 1380 bytes in all, with 128 as silence. The
    // position counts frames, so it moves by 690 for each block read.
    for (int i = 0; i < 1380; i++)
        any_sound |= block[i] != 128;
    EXPECT_TRUE(any_sound);
    EXPECT_EQ(block[0], block[1]); // centred: both sides alike
    wenk_audio_read_block(a);
    EXPECT_EQ(wenk_sound_get_position(s), 1380);
    wenk_sound_free(s);

    wenk_audio_close(a);
    EXPECT_EQ(wenk_audio_current_driver(), nullptr);
    EXPECT_EQ(wenk_sound_new(a, 10, tone.data(), 0), nullptr); // closed: nothing
    a = wenk_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(a, nullptr); // opens again after close
    wenk_audio_close(a);
}

TEST(WenkAudio, DriverChoiceByOptions)
{
    struct {
        const char *options;
        int want; // 0 none, 1 buffer device, 2 fragment queue
    } cases[] = {
        {"[dsnd:no][waveout:no]", 0},
        {nullptr, 1},
        {"[dsnd:no]", 2},
    };
    for (auto &c : cases) {
        int rc = in_child(c.options, [&] {
            wenk_audio *a = wenk_audio_open(nullptr);
            // The driver must be read while the audio is open, because closing sets the current
            // driver back to null.
            const wenk_audio_driver *d = wenk_audio_current_driver();
            // 9 marks a driver that neither case knows. Together with 20 and 21 below it stays
            // apart from the wanted 0 to 2, so the exit status tells which step failed.
            int got = !a                               ? 0
                      : d == &wenk_audio_buffer_driver ? 1
                      : d == &wenk_audio_queue_driver  ? 2
                                                       : 9;
            if (a) {
                unsigned char data[256];
                for (int i = 0; i < 256; i++)
                    data[i] = (unsigned char)i;
                wenk_sound *s = wenk_sound_new(a, 256, data, 0);
                wenk_sound *c2 = wenk_sound_clone(s);
                if (!s || !c2)
                    return 20;
                wenk_sound_set_volume(s, 20000);
                wenk_sound_set_pan(s, -5000);
                wenk_sound_set_rate(s, 30000);
                // 250 samples from 16 would end at 266, past the 256 the sound was made with, so
                // this call exercises the end of the sound. No result is checked; the child just
                // has to survive.
                wenk_sound_write(s, 16, data, 250);
                wenk_sound_play(s);
                wenk_sound_stop(s);
                wenk_sound_free(c2);
                wenk_sound_free(s);
                if (wenk_audio_open(nullptr))
                    return 21;
                wenk_audio_close(a);
            }
            return got;
        });
        EXPECT_EQ(rc, c.want) << (c.options ? c.options : "(defaults)");
    }
}

TEST(WenkAudio, FragmentQueueSettings)
{
    // The wanted fragments equal the rate divided by 64, rounded down: 22050 gives 344 and 44100
    // gives 689. A rate of 0 falls back to 22050, and the extreme mixahead values end at 1 and 32
    // fragments.
    struct {
        const char *options;
        int rate, fragment, in_flight, voices;
    } cases[] = {
        {nullptr, 22050, 344, 8, 16},
        {"[sound-mixahead:10]", 22050, 344, 1, 16},
        {"[sound-mixahead:1000]", 22050, 344, 32, 16},
        {"[sound-rate:44100][sound-channels:8]", 44100, 689, 8, 8},
        {"[sound-rate:0]", 22050, 344, 8, 16},
    };
    for (auto &c : cases) {
        int rc = in_child(c.options, [&] {
            wenk_audio_queue_config q;
            wenk_audio_queue_configure(&q);
            // Each matching field adds its own bit, so 15 means that all four agree. A status of
            // 13 is 1 + 4 + 8, which leaves the fragment length as the wrong one.
            return (q.rate == c.rate) + 2 * (q.fragment_length == c.fragment) +
                   4 * (q.in_flight == c.in_flight) + 8 * (q.voices == c.voices);
        });
        EXPECT_EQ(rc, 15) << (c.options ? c.options : "(defaults)");
    }
}

TEST(WenkAudio, BufferDeviceAttenuations)
{
    // Attenuations are in hundredths of a decibel. A centred sound at full volume gets -602, which
    // is half amplitude on each side, while a full pan leaves the volume at 0 and puts 10000 on
    // the far side. Volume 0 has no logarithm and is pinned to -10000.
    struct {
        int volume, pan, volume_cb, pan_cb;
    } cases[] = {
        {32767, 0, -602, 0},
        {32767, 32767, 0, 10000},
        {32767, -32767, 0, -10000},
        {0, 0, -10000, 0},
    };
    for (auto &c : cases) {
        int v, p;
        wenk_audio_volume_pan(c.volume, c.pan, &v, &p);
        EXPECT_NEAR(v, c.volume_cb, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(p, c.pan_cb, 2) << c.volume << " " << c.pan;
    }
    float l, r;
    wenk_audio_gains(0, 10000, &l, &r);
    EXPECT_FLOAT_EQ(l, 0.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // 10 to the power of -602 / 2000 is 0.5, so this undoes the centred case of the table.
    wenk_audio_gains(-602, 0, &l, &r);
    EXPECT_NEAR(l, 0.5f, 0.01f);
    EXPECT_NEAR(r, 0.5f, 0.01f);
    // As a plain power -10000 would still leave a gain of 0.00001; the test wants exact silence.
    wenk_audio_gains(-10000, 0, &l, &r);
    EXPECT_FLOAT_EQ(l, 0.0f);
}

} // namespace
