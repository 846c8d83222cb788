// Engine sound files: a ".braap" file (part 0) naming a "SOUNDTABLE" file
// (part 1) whose cells name a raw sample file (part 2), loaded for a slot
// the way race set-up does.
#include "base/fs.h"
#include "tests/fuzz/fuzz_support.h"
#include "view/engine_sound.h"

static const char *const names[] = {"fz.braap", "fz.soundtable", "fz.raw"};
static engine_sound slot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put_parts(fuzz_split(data, size), names, 3);
    enginesnd_load(&slot, nullptr, "@fz.png");
    engine_input in = {6000, 100, 1, {0, 0, 0}, {0, 0, 0}};
    enginesnd_make(&slot, &in, (slot.write_position + 2205) & ENGINE_SOUND_MASK);
    enginesnd_load(&slot, nullptr, nullptr); // off the cached table before it goes
    sound_tables_free();
    fuzz_quiet();
    return 0;
}
