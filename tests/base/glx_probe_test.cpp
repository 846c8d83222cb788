// The extension-token rule and the probe on the test display's driver.
#include <gtest/gtest.h>

#include <string.h>

#include "glx_fixture.h"

// Checks how a name is looked up in a driver's extension list, then holds the values probed from a
// live context against that same lookup. The table needs no display; the second test takes its
// context from the fixture and is skipped without one.
TEST(GlxTokens, WholeTokensOnly)
{
    struct {
        const char *list, *name;
        int found;
    } cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"GL_A GL_ARB_multitexture GL_B", "GL_ARB_multitexture", 1},
        {"GL_ARB_multitexture_extra GL_B", "GL_ARB_multitexture", 0},
        {"GL_ARB_multitexture_extra GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"XGL_ARB_multitexture", "GL_ARB_multitexture", 0},
        {"", "GL_ARB_multitexture", 0},
        {nullptr, "GL_ARB_multitexture", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(glx_has_extension(c.list, c.name), c.found) << (c.list ? c.list : "null");
}

using GlxProbe = GlContext;

TEST_F(GlxProbe, ReadsStringsAndCapabilities)
{
    EXPECT_STRNE(glx_info.vendor, "NULL");
    EXPECT_STRNE(glx_info.version, "NULL");
    EXPECT_EQ(glx_info.multitexture, glx_has_extension(glx_info.extensions, "GL_ARB_multitexture"));
    // With the extension there must be at least two units and a loaded entry point; without it the
    // count is 1.
    if (glx_info.multitexture) {
        EXPECT_GE(glx_info.texture_units, 2);
        EXPECT_NE(glx_gl.ActiveTextureARB, nullptr);
    } else {
        EXPECT_EQ(glx_info.texture_units, 1);
    }
}
