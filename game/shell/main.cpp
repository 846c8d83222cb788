// Program entry: start-up, the frame loop until the quit flag is set, and
// the orderly shutdown.
#include "base/fs.h"
#include "game/shell/shell_run.h"

// The expected digest of the game's own archive comes with the build.
#if __has_include("trelvane_data_digest.h")
#include "trelvane_data_digest.h"
#endif

int main(int argc, char **argv)
{
#ifdef TRELVANE_DATA_DIGEST
    fs_set_game_data_digest(TRELVANE_DATA_DIGEST);
#endif
    int r = shell_startup(argc, argv);
    if (r != SHELL_CONTINUE)
        return r;
    while (loop_frame())
        ;
    return shell_shutdown();
}
