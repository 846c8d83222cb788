// Lines files read into the line library of the builder's "tinytrack".
#include <string.h>

#include "autopilot/autopilot.h"
#include "terrain/track.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"

// Reads each input as a lines file into a line library sized once, for the segments of the first
// and normal laps together. The track and library stay loaded between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int segments;
    fuzz_user_dir();
    if (!segments) {
        fuzz_world_open();
        char folder[64] = "tinytrack", long_name[128];
        if (track_load(folder, long_name, sizeof long_name))
            segments = current_track.first_lap_counted + current_track.normal_lap_counted;
        if (segments <= 0 || !line_library_alloc(segments))
            return 0;
    }
    fuzz_put("fz.lines", std::string((const char *)data, size));
    // Emptied before and after the read, so lines from one input don't reach the next.
    line_library_empty();
    lines_load_file("@fz.lines");
    line_library_empty();
    fuzz_quiet();
    return 0;
}
