// ".qzdemo" demos, header and frames, through race set-up as the Playback
// Race screen starts one: the header's riders are created from its names,
// then the world tick reads the frames and Rewind and Skip seek in them.
// The track is the builder's "tinytrack", the only one listed.
#include <string.h>

#include "base/fs.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"
#include "tests/support/ts_wiring.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready;
    fuzz_user_dir();
    if (!ready) {
        ready = fuzz_world_open();
        ts_list_tracks({"tinytrack"});
        ts_wire();
        cfg_configured_track_name = "tinytrack";
    }
    fuzz_put("demos/fz.qzdemo", std::string((const char *)data, size));
    demo_choose("@demos/fz.qzdemo");
    int kinds[TRACK_SLOTS] = {};
    race_reset(kinds, 1, 0, 0, 1, 0);
    for (int t = 0; demo_playing() && t < 6; t++)
        world_tick();
    demo_seek(-1, 0);
    demo_seek(0.05f, 0);
    world_tick();
    demo_playback_close();
    race_free_riders();
    fuzz_quiet();
    return 0;
}
