// The fuzz targets in the ordinary build: each target's entry point fed the
// files named on the command line (a crashing input kept from a fuzzing
// run, say), or the empty input and one byte when none is named. The tests
// run them this way, so the targets keep building and stay wired as the
// game is, between fuzzing runs.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "tests/support/ts_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static int replay_file(const char *path)
{
    if (access(path, R_OK) != 0) {
        fprintf(stderr, "%s: cannot open\n", path);
        return 0;
    }
    std::string bytes = ts_read_file(path);
    LLVMFuzzerTestOneInput((const uint8_t *)bytes.data(), bytes.size());
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        const uint8_t one = 0;
        LLVMFuzzerTestOneInput(&one, 0);
        LLVMFuzzerTestOneInput(&one, 1);
        return 0;
    }
    for (int i = 1; i < argc; i++)
        if (!replay_file(argv[i]))
            return 1;
    return 0;
}
