/*
 * Moves whole files between disk and strings in binary mode, so bytes pass unchanged.
 */
#include "tests/support/ts_file.h"

#include <stdio.h>

std::string ts_read_file(const std::string &path, const char *missing)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return missing;
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

int ts_write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    int ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so it happens even after a short write; it also reports failed flushes.
    return fclose(f) == 0 && ok;
}
