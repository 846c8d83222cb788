// ".vok" archives and their gzip members: the input is an archive in the
// per-user folder; the index is built anew and every member read through
// the stream functions.
#include <string.h>

#include "base/fs.h"
#include "base/stream.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put("fuzz.vok", std::string((const char *)data, size));
    fs_shutdown();
    const growable_array *table = (fs_list(), fs_index());
    for (int i = 0; table && i < table->count; i++) {
        const file_index_entry *e = (const file_index_entry *)util_array_at(table, i);
        if (!strstr(e->path, "/Trelvane/fuzz.vok") || strcmp(e->name, "fuzz.vok") == 0)
            continue;
        std::string name = std::string("@") + e->name;
        size_t n = name.size();
        if (n > 3 && name.compare(n - 3, 3, ".gz") == 0)
            name.resize(n - 3);
        stream *s = fs_open(name.c_str(), "rb");
        if (!s)
            continue;
        char buf[700];
        fs_getc(s);
        fs_gets(s, buf, 50);
        while (fs_read(s, buf, sizeof buf) > 0) {
        }
        fs_seek(s, 0);
        fs_close(s);
    }
    fuzz_quiet();
    return 0;
}
