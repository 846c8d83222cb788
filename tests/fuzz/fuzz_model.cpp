// ".rk" model files (with their "_lod" levels named by the file layer).
#include "base/model.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put("fz.rk", std::string((const char *)data, size));
    mesh *m = model_read("@fz.rk");
    if (m) {
        model_compute_tangents(m);
        model_free_meshes(m);
    }
    fuzz_quiet();
    return 0;
}
