// The close box, as the X server delivers it (WM_DELETE_WINDOW), ends a
// run through the orderly shutdown, with the window on the opening thread
// and on its message thread; and a machine without a sound device runs
// silent with one line in the log and nothing from the audio libraries on
// standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

const char *const first_frame = "GL_EXTENSIONS: ";
const double limit = 60;

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        n++;
    return n;
}

// Starts the program, waits for its first frame and clicks the close box;
// the exit status (-1 when a step failed).
int run_to_close_box(e2e_run *r, const std::vector<std::string> &env)
{
    unsigned long w = e2e_launch(r, {"--width", "200", "--height", "150"}, first_frame, env);
    if (!w || !e2e_close_window(w) || !e2e_wait(r, limit))
        return -1;
    return r->status;
}

class CloseBox : public e2e_windowed_test {};

TEST_F(CloseBox, EndsTheRunInOrderOnEitherThread)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "message thread" : "opening thread");
        if (threaded) {
            e2e_finish(&r);
            e2e_prepare(&r, 1);
        }
        EXPECT_EQ(
            run_to_close_box(&r, {threaded ? "WENK_OPTIONS=[threaded:yes]" : "WENK_OPTIONS="}), 0)
            << e2e_log(&r);
        std::string log = e2e_log(&r);
        EXPECT_EQ(count(log, "Window shutdown complete\n"), 1u) << log;
        EXPECT_TRUE(
            e2e_in_order(log, {" threaded: [" + std::string(threaded ? "yes" : "no") + "]\n",
                               "Deallocating bikes\n", "Window shutdown complete\n"}))
            << log;
        EXPECT_EQ(count(log, "Starting message processing thread\n"), threaded ? 1u : 0u);
        if (threaded) {
            EXPECT_TRUE(e2e_in_order(log, {"Starting message processing thread\n",
                                           "Creating window\n", "Setting close flag\n",
                                           "Destroying window\n", "Window shutdown complete\n",
                                           "Message processing thread done\n"}))
                << log;
        }
        EXPECT_EQ(count(ts_read_file(e2e_user_file(&r, "config")), "xres=200\n"), 1u);
        EXPECT_EQ(e2e_stderr(&r), "");
    }
}

TEST_F(CloseBox, NoSoundDeviceIsOneLineAndTheGameRunsSilent)
{
    // An audio library that finds no device at all.
    std::string conf = r.home + "/empty-alsa.conf";
    e2e_write_file(conf, "");
    EXPECT_EQ(run_to_close_box(&r, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + conf}), 0)
        << e2e_log(&r);
    std::string log = e2e_log(&r);
    EXPECT_EQ(count(log, "No audio device\n"), 1u) << log;
    EXPECT_EQ(count(log, "Audio opened!"), 0u) << log;
    EXPECT_EQ(e2e_stderr(&r), "");
}

} // namespace
