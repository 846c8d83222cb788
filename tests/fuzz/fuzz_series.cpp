// Points series files and their standings files (part 0 the ".series"
// file, part 1 its "_standings"), parsed against the builder's tracks.
#include "base/fs.h"
#include "game/rules/series.h"
#include "game/shell/shell_lists.h"
#include "tests/fuzz/fuzz_support.h"

static int tracks(const char *dir)
{
    static char *dirs[] = {(char *)"rabbithill", (char *)"tinytrack", nullptr};
    static track_list table = {2, dirs, dirs};
    return track_list_find(&table, dir);
}

static const char *const names[] = {"fz.series", "fz.series_standings"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put_parts(fuzz_split(data, size), names, 2);
    static const char *const list[] = {"fz.series", nullptr};
    series_load_from(list, tracks);
    for (int i = 0; i < series_tab.count; i++)
        series_rank_rounds(&series_tab.list[i]);
    series_free_all();
    fuzz_quiet();
    return 0;
}
