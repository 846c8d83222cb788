// gzip files: the header parser and the inflate window, read with every
// stream call.
#include "base/fs.h"
#include "base/stream.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put("fuzz.bin.gz", std::string((const char *)data, size));
    stream *s = fs_open("@fuzz.bin", "rb");
    if (s) {
        char buf[3000];
        for (int i = 0; i < 8 && fs_getc(s) >= 0; i++) {
        }
        fs_gets(s, buf, 100);
        while (fs_read(s, buf, (int)sizeof buf) > 0) {
        }
        fs_close(s);
    }
    fuzz_quiet();
    return 0;
}
