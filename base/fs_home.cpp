// Shows the per-user folder in the desktop's file manager: xdg-open is
// started without a shell, the folder as its one argument. A double fork
// leaves no child for us to reap.
#include "base/fs.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fs_internal.h"

int fs_open_home_folder(void)
{
    const char *dir = fs_search_dir(0);
    if (!dir || strlen(dir) >= FS_PATH_MAX)
        return 0;
    fs_make_parents(dir);
    char folder[FS_PATH_MAX + 1];
    strcpy(folder, dir);
    size_t n = strlen(folder);
    while (n > 1 && folder[n - 1] == '/')
        folder[--n] = 0;

    pid_t child = fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", folder, (char *)NULL);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
