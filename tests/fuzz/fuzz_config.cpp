// "@config" and bike setup files: the settings reader applies every line,
// then a setup file is read the way "readsetup" reads one.
#include "base/fs.h"
#include "base/stream.h"
#include "game/rules/cfg.h"
#include "game/rules/setup.h"
#include "tests/fuzz/fuzz_support.h"

static const char *const names[] = {"config", "setups/fz"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put_parts(fuzz_split(data, size), names, 2);
    cfg_read();
    setup_file_read("fz");
    fuzz_quiet();
    return 0;
}
