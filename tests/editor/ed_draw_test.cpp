// Drawing an editor frame in every mode with a real GL context.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>

#include "terrain/terrain_lod.h"
#include "tests/editor/ed_fixture.h"

struct EditorDraw : EditorTest {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("editor", 0, 0, 100, 100, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        EditorTest::SetUp();
        ASSERT_TRUE(terrain_lod_alloc(t));
    }
    void TearDown() override
    {
        if (!context)
            return;
        EditorTest::TearDown();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // Brightest grey among the pixels within 2 of (x, y) (y down).
    int brightest(int x, int y)
    {
        unsigned char px[5 * 5 * 4];
        glReadPixels(x - 2, 100 - 1 - y - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, px);
        int best = 0;
        for (int i = 0; i < 25; i++)
            best = px[i * 4] > best ? px[i * 4] : best;
        return best;
    }
};

TEST_F(EditorDraw, EveryModeDrawsWithoutGlErrors)
{
    ed_gradient_new();
    for (int mode = 0; mode < ED_MODE_COUNT; mode++) {
        ed.mode = mode;
        ed_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;
    }
    ed.mode = ED_RAISE;
    ed_draw();
    EXPECT_GE(brightest(75, 50), 200); // brush circle of radius 25 pixels
}
