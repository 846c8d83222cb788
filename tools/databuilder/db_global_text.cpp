// Small text files of the game's own archive.
#include "tools/databuilder/db_files.h"

// Names the data set so a look into the archive tells what made it.
int db_make_data_version(db_buf *out, int)
{
    db_buf_printf(out, "Trelvane game data, made by the data builder\n");
    return 1;
}
