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
