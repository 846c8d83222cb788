// Every track file through the real track load: each part of the input is
// one file of a track folder in the per-user folder, in the order below;
// the load's texture and model names resolve in the builder's data.
#include "base/fs.h"
#include "base/model.h"
#include "base/tex.h"
#include "terrain/track.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_world_open();
    fuzz_put_parts(fuzz_split(data, size), fuzz_track_files, fuzz_track_file_count);
    char folder[64] = "fz", long_name[128];
    tex_next_generation();
    model_next_generation();
    if (track_load(folder, long_name, sizeof long_name))
        track_free();
    tex_purge();
    model_purge();
    fuzz_quiet();
    return 0;
}
