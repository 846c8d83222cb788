// ".shp" collision shapes through the shape cache, emptied after each input.
#include "sim/shape.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put("fz.shp", std::string((const char *)data, size));
    shape *s = shape_instance("@fz.shp");
    if (s) {
        float pos[3] = {1, 2, 3}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        shape_place(s, pos, rot);
        shape_bound_radius(s);
        shape_free(s);
    }
    shape_cache_free();
    fuzz_quiet();
    return 0;
}
