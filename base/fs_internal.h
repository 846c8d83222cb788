// Helpers shared by the file layer's own files; not for other modules.
#pragma once

#include <stddef.h>
#include <stdio.h>

// Forgets the search folders (fs_shutdown).
void fs_dirs_forget(void);
// Creates every parent folder of path (a run of "/" counts once); failures
// (already there) are ignored. Paths over FS_PATH_MAX are left alone. The
// errno of the last folder that could not be made for another reason (a
// read-only disk), else 0.
int fs_make_parents(const char *path);
// 1 when an "@" name (without the "@") stays inside the data folders: no
// leading "/" and no ".." component; else 0.
int fs_name_is_safe(const char *name);
// The real path of a rename target: "@" names in search folder 0, others as
// given; 1, or 0 when there is no folder 0, the name is unsafe or too long.
int fs_real_name(const char *name, char *out, size_t size);
// 1 when the resolved path real lies inside one of the resolved search
// folders (base/fs_contain.cpp).
int fs_real_path_inside(const char *real);
// 1 when the open file f (opened by path) really lies inside a search
// folder, links followed.
int fs_file_inside(FILE *f, const char *path);
// 0 when the folder that holds path resolves, links followed, to a place
// outside every search folder (checked before a file is created there);
// else 1.
int fs_folder_inside(const char *path);
// Logs the refusal of an "@" name that a link leads outside the folders.
void fs_refuse_link(const char *name);
// Keeps the first write failure of s with its errno (said on the console
// when the stream asks for it, fs_say_write_failure).
void fs_note_write_failure(struct stream *s, int err);
