// ".seq" animated textures through the texture manager (part 0 the ".seq"
// file, part 1 a PNG frame it may name as "@fz0.png"), without GL.
#include "base/tex.h"
#include "tests/fuzz/fuzz_support.h"

static const char *const names[] = {"fz.seq", "fz0.png"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    tex_set_gl_available(0);
    fuzz_put_parts(fuzz_split(data, size), names, 2);
    uint32_t id = tex_load("@fz.seq");
    for (int tick = 0; id && tick < 4; tick++)
        tex_animate(tick * 7);
    tex_next_generation();
    tex_purge();
    fuzz_quiet();
    return 0;
}
