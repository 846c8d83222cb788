// The sound drivers on SDL's own test devices. The buffer device plays into
// SDL's disk driver, whose file holds exactly what was mixed: rates (the set
// rate only for sounds made with rate 0), one-shot ends, loops, the volume
// and pan gains and writes into a playing sound are read back from it. The
// fragment queue's audio thread runs against SDL's dummy device, paused so
// that it stops taking fragments: the thread keeps the in-flight number
// queued and resets the device about once a second. Each case runs in a
// child process of its own, as the drivers and options are per process.
#include "platform/wenk.h"
#include "platform/wenk_audio_drivers.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "platform_test_util.h"

namespace {

// --- reading the disk driver's file: signed 16-bit stereo frames ---

struct frame {
    int left, right;
};

// A stretch of sound between silences.
struct segment {
    std::vector<frame> frames;
    bool ended; // silence came after it
};

// Silence this long ends a segment; the sounds below hold no silence.
const size_t k_gap = 256;

std::vector<segment> read_segments(const std::string &path)
{
    std::string bytes = ts_read_file(path);
    std::vector<segment> out;
    size_t quiet = k_gap;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        int16_t l, r;
        memcpy(&l, &bytes[at], 2);
        memcpy(&r, &bytes[at + 2], 2);
        if (l == 0 && r == 0) {
            if (++quiet == k_gap && !out.empty())
                out.back().ended = true;
            continue;
        }
        if (quiet >= k_gap)
            out.push_back(segment{{}, false});
        quiet = 0;
        out.back().frames.push_back({l, r});
    }
    return out;
}

// Reads the file until ready says the segments are there, within about ten
// seconds; the segments then.
template <typename F> std::vector<segment> wait_segments(const std::string &path, F ready)
{
    std::vector<segment> s;
    for (int tries = 0; tries < 500; tries++) {
        s = read_segments(path);
        if (ready(s))
            break;
        wenk_sleep(0, 20000, nullptr, nullptr);
    }
    return s;
}

// The frame the buffer device mixes from one sample byte of one sound.
frame mixed(int byte, float gain_left, float gain_right)
{
    float v = (byte - 128) * (1.0f / 128.0f);
    return {(int)(int16_t)(v * gain_left * 32767.0f), (int)(int16_t)(v * gain_right * 32767.0f)};
}

void gains_of(int volume, int pan, float *left, float *right)
{
    int v, p;
    wenk_audio_volume_pan(volume, pan, &v, &p);
    wenk_audio_gains(v, p, left, right);
}

// Whether frame i of seg is byte data[i / frames_per_byte] at the gains.
bool plays_bytes(const segment &seg, const std::vector<unsigned char> &data, int frames_per_byte,
                 float gl, float gr, bool looped, std::string *why)
{
    for (size_t i = 0; i < seg.frames.size(); i++) {
        size_t b = i / frames_per_byte;
        if (looped)
            b %= data.size();
        if (b >= data.size()) {
            *why = "longer than the sound at frame " + std::to_string(i);
            return false;
        }
        frame want = mixed(data[b], gl, gr);
        if (abs(seg.frames[i].left - want.left) > 1 || abs(seg.frames[i].right - want.right) > 1) {
            *why = "frame " + std::to_string(i) + " is " + std::to_string(seg.frames[i].left) +
                   " not " + std::to_string(want.left);
            return false;
        }
    }
    return true;
}

std::vector<unsigned char> ramp(size_t n)
{
    std::vector<unsigned char> d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = (unsigned char)(132 + i % 64); // never 128: no silence inside
    return d;
}

// Runs body in a child with the buffer device open on SDL's disk driver
// writing to file; the exit status is body's (0 when everything held). The
// child tells why on standard error.
int with_disk_device(const std::string &file, std::string *why,
                     const std::function<int(wenk_audio *)> &body)
{
    return platform_in_child([&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY"); // real time: a buffer per its own length
        unsetenv("WENK_OPTIONS");
        wenk_audio *a = wenk_audio_open(nullptr);
        if (!a)
            return 100;
        if (wenk_audio_current_driver() != &wenk_audio_buffer_driver)
            return 101;
        int rc = body(a);
        if (rc)
            fprintf(stderr, "%s\n", why->c_str());
        wenk_audio_close(a);
        return rc;
    });
}

// Plays s once, to its end, and returns the new segment (segment index n).
segment play_once(const std::string &file, wenk_sound *s, size_t n)
{
    wenk_sound_play(s);
    std::vector<segment> segs = wait_segments(
        file, [&](const std::vector<segment> &v) { return v.size() > n && v[n].ended; });
    return segs.size() > n ? segs[n] : segment{{}, false};
}

TEST(WenkAudioBufferDevice, RatesAndOneShotEnds)
{
    std::string file = ts_temp_dir("platform") + "/mixed.raw";
    std::string why;
    int rc = with_disk_device(file, &why, [&](wenk_audio *a) {
        std::vector<unsigned char> data = ramp(300);
        float gl, gr;
        gains_of(32767, 0, &gl, &gr);
        struct {
            int made_rate, set_rate, frames_per_byte; // at the device's 44100 Hz
        } cases[] = {
            {0, 0, 2},                        // rate 0 plays at 22050
            {0, 11025, 4},                    // and takes a set rate
            {0, 44100, 1}, {11025, 44100, 4}, // a sound made with a rate keeps it
            {22050, 0, 2},
        };
        size_t n = 0;
        for (auto &c : cases) {
            wenk_sound *s = wenk_sound_new(a, (int)data.size(), data.data(), c.made_rate);
            if (!s)
                return 1;
            if (c.set_rate)
                wenk_sound_set_rate(s, c.set_rate);
            segment seg = play_once(file, s, n++);
            std::string label =
                std::to_string(c.made_rate) + "/" + std::to_string(c.set_rate) + ": ";
            if (!seg.ended || seg.frames.size() != data.size() * c.frames_per_byte) {
                why = label + "played " + std::to_string(seg.frames.size()) + " frames";
                return 2;
            }
            if (!plays_bytes(seg, data, c.frames_per_byte, gl, gr, false, &why)) {
                why = label + why;
                return 3;
            }
            if (wenk_sound_get_position(s) != 0) // ended: back at the start
                return 4;
            wenk_sound_free(s);
        }
        return 0;
    });
    EXPECT_EQ(rc, 0) << "(the reason is on standard error)";
}

TEST(WenkAudioBufferDevice, VolumeAndPanGains)
{
    std::string file = ts_temp_dir("platform") + "/mixed.raw";
    std::string why;
    int rc = with_disk_device(file, &why, [&](wenk_audio *a) {
        std::vector<unsigned char> data(400, 192); // a constant half-scale signal
        struct {
            int volume, pan;
            float left, right; // gains
        } cases[] = {
            {32767, 0, 0.5f, 0.5f},     // centred: 6 dB below full on both sides
            {32767, 32767, 0.0f, 1.0f}, // full right
            {32767, -32767, 1.0f, 0.0f},
            {16384, 0, 0.25f, 0.25f}, // half the volume: 6 dB less
        };
        size_t n = 0;
        for (auto &c : cases) {
            wenk_sound *s = wenk_sound_new(a, (int)data.size(), data.data(), 0);
            if (!s)
                return 1;
            wenk_sound_set_volume(s, c.volume);
            wenk_sound_set_pan(s, c.pan);
            segment seg = play_once(file, s, n++);
            wenk_sound_free(s);
            if (seg.frames.size() != 800) {
                why = "played " + std::to_string(seg.frames.size()) + " frames";
                return 2;
            }
            const double full = 64.0 / 128 * 32767;
            for (const frame &f : seg.frames)
                if (fabs(f.left - c.left * full) > 0.015 * full ||
                    fabs(f.right - c.right * full) > 0.015 * full) {
                    why = std::to_string(c.volume) + "/" + std::to_string(c.pan) + ": " +
                          std::to_string(f.left) + ", " + std::to_string(f.right);
                    return 3;
                }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0) << "(the reason is on standard error)";
}

TEST(WenkAudioBufferDevice, LoopsAndWritesIntoAPlayingSound)
{
    std::string file = ts_temp_dir("platform") + "/mixed.raw";
    std::string why;
    int rc = with_disk_device(file, &why, [&](wenk_audio *a) {
        float gl, gr;
        gains_of(32767, 0, &gl, &gr);
        // A loop of a ramp: the bytes again and again until stopped.
        std::vector<unsigned char> data = ramp(100);
        wenk_sound *s = wenk_sound_new(a, (int)data.size(), data.data(), 0);
        wenk_sound_set_loop(s, 1);
        wenk_sound_play(s);
        wait_segments(file, [](const std::vector<segment> &v) {
            return !v.empty() && v[0].frames.size() >= 1000;
        });
        wenk_sound_stop(s);
        std::vector<segment> segs = wait_segments(
            file, [](const std::vector<segment> &v) { return !v.empty() && v[0].ended; });
        if (segs.empty() || segs[0].frames.size() < 1000)
            return 1;
        if (!plays_bytes(segs[0], data, 2, gl, gr, true, &why))
            return 2;
        wenk_sound_free(s);

        // A loop of a constant; then 100 bytes across the end of the block
        // (offset 950, so the last 50 and the first 50) change while it plays.
        std::vector<unsigned char> flat(1000, 160), bright(100, 224);
        s = wenk_sound_new(a, (int)flat.size(), flat.data(), 0);
        wenk_sound_set_loop(s, 1);
        wenk_sound_play(s);
        wait_segments(file, [](const std::vector<segment> &v) {
            return v.size() > 1 && v[1].frames.size() >= 2000;
        });
        wenk_sound_write(s, (int)bright.size(), bright.data(), 950);
        std::vector<unsigned char> after = flat;
        for (int i = 0; i < 100; i++)
            after[(950 + i) % 1000] = 224;
        size_t seen_at = 0; // the first frame of the written bytes
        wait_segments(file, [&](const std::vector<segment> &v) {
            for (size_t i = 0; v.size() > 1 && i < v[1].frames.size(); i++)
                if (v[1].frames[i].left == mixed(224, gl, gr).left) {
                    seen_at = i;
                    return v[1].frames.size() >= i + 2 * 2000;
                }
            return false;
        });
        wenk_sound_stop(s);
        segs = wait_segments(
            file, [](const std::vector<segment> &v) { return v.size() > 1 && v[1].ended; });
        if (segs.size() < 2 || seen_at == 0)
            return 3;
        // Before the write the first whole period is the constant; from the
        // next period that starts after the written bytes showed, the loop
        // plays the new block.
        segment before{{segs[1].frames.begin(), segs[1].frames.begin() + 2000}, false};
        if (!plays_bytes(before, flat, 2, gl, gr, false, &why))
            return 4;
        size_t next = (seen_at / 2000 + 1) * 2000;
        segment later{{segs[1].frames.begin() + next, segs[1].frames.begin() + next + 2000}, false};
        if (!plays_bytes(later, after, 2, gl, gr, false, &why))
            return 5;
        wenk_sound_free(s);
        return 0;
    });
    EXPECT_EQ(rc, 0) << "(the reason is on standard error)";
}

// --- the fragment queue's audio thread ---

SDL_AudioDeviceID playing_device(void)
{
    for (SDL_AudioDeviceID id = 1; id < 64; id++)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

std::vector<int> timeouts(const std::string &log)
{
    std::vector<int> out;
    const std::string line = "Audio thread: Timeout on fragment ";
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        out.push_back(atoi(log.c_str() + at + line.size()));
    return out;
}

TEST(WenkAudioQueue, TheThreadKeepsTheInFlightLimitAndResetsAStalledDevice)
{
    struct {
        const char *options;
        int in_flight;
    } cases[] = {
        {"[dsnd:no]", 8}, // 125 ms of 1/64 s fragments
        {"[dsnd:no][sound-mixahead:16]", 1},
    };
    for (auto &c : cases) {
        std::string log = ts_temp_dir("platform") + "/run.log";
        int rc = platform_in_child([&] {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("WENK_OPTIONS", c.options, 1);
            setenv("WENK_LOGFILE", log.c_str(), 1);
            wenk_audio *a = wenk_audio_open(nullptr);
            if (!a || wenk_audio_current_driver() != &wenk_audio_queue_driver)
                return 100;
            SDL_AudioDeviceID id = playing_device();
            if (!id)
                return 101;
            // The device stops taking fragments; the thread must keep at most
            // the in-flight number queued, and reset the device now and then.
            SDL_PauseAudioDevice(id, 1);
            const Uint32 limit = (Uint32)c.in_flight * 344 * 2;
            for (int tries = 0; tries < 1500 && timeouts(ts_read_file(log)).size() < 3; tries++) {
                if (SDL_GetQueuedAudioSize(id) > limit)
                    return 1;
                wenk_sleep(0, 10000, nullptr, nullptr);
            }
            wenk_audio_close(a);
            return 0;
        });
        ASSERT_EQ(rc, 0) << c.options << (rc == 1 ? ": more than the limit queued" : "");
        std::string text = ts_read_file(log);
        std::vector<int> t = timeouts(text);
        ASSERT_GE(t.size(), 3u) << text;
        // Each reset empties the queue; the thread fills it to the limit again
        // and waits: the fragment counts of the timeouts are one limit apart.
        for (size_t i = 1; i < t.size(); i++)
            EXPECT_EQ(t[i] - t[i - 1], c.in_flight) << c.options << "\n" << text;
        for (const char *line : {"Waveout mixahead: ", "Audio opened!\n", "Audio thread begin\n",
                                 "Closing audio\n", "Audio thread end\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

} // namespace
