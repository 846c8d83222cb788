// Helpers shared by the file layer's own files; not for other modules.
#pragma once

#include <stddef.h>

// Forgets the search folders (fs_shutdown).
void fs_dirs_forget(void);
// Creates every parent folder of path (a run of "/" counts once); failures
// (already there) are ignored. Paths over FS_PATH_MAX are left alone.
void fs_make_parents(const char *path);
// 1 when an "@" name (without the "@") stays inside the data folders: no
// leading "/" and no ".." component; else 0.
int fs_name_is_safe(const char *name);
// The real path of a rename target: "@" names in search folder 0, others as
// given; 1, or 0 when there is no folder 0, the name is unsafe or too long.
int fs_real_name(const char *name, char *out, size_t size);
