// The track editor inside the real program: with --editor the camera cycle
// reaches the editor, whose save key writes the track into the per-user
// folder (a plain run's same key takes a screenshot instead).
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace {

const double limit = 60;

class Editor : public e2e_windowed_test {};

TEST_F(Editor, SaveKeyInTheEditorCameraWritesTheTrack)
{
    unsigned long w = e2e_launch(
        &r, {"--width", "320", "--height", "240", "--nosound", "--editor", "--track", "tinytrack"},
        "MB texture memory used");
    ASSERT_NE(w, 0u) << e2e_log(&r);
    ASSERT_TRUE(e2e_keys(&r, {"Escape"})); // the main menu is open at start
    const std::string edinfo = e2e_user_file(&r, "tinytrack/edinfo");
    EXPECT_TRUE(e2e_editor_save(&r, w, edinfo)) << e2e_log(&r);
    EXPECT_TRUE(e2e_file_exists(e2e_user_file(&r, "tinytrack/terrain.hf")));
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);
}

} // namespace
