// The data folder and per-user folder set-up shared by the test binaries.
#include "tests/support/ts_data.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support/ts_temp.h"

std::string ts_game_data(void)
{
    // The builder writes its stamp after everything else: a folder with the
    // stamp holds a whole build.
    struct stat st;
    for (std::string d : {std::string(TRELVANE_BINARY_DIR) + "/data",
                          std::string(TRELVANE_SOURCE_DIR) + "/build/data"})
        if (stat((d + "/.built").c_str(), &st) == 0)
            return d;
    return "";
}

int ts_folders_open(ts_folders *f, const char *tag, const char *data)
{
    ts_folders made;
    made.home = ts_temp_dir(tag);
    if (made.home.empty())
        return 0;
    made.user = made.home + "/Trelvane";
    made.data = data ? std::string(data) : made.home + "/data";
    if (!data && mkdir(made.data.c_str(), 0755) != 0)
        return 0;
    setenv("XDG_DATA_HOME", made.home.c_str(), 1);
    setenv("QZ_HOME", made.data.c_str(), 1);
    *f = made;
    return 1;
}

int ts_folders_open_game(ts_folders *f, const char *tag)
{
    std::string data = ts_game_data();
    return !data.empty() && ts_folders_open(f, tag, data.c_str());
}
