// The file layer: search folders, the data index and ".vok" archives.
//
// A name beginning with "@" is looked up, in order, as a real file in each
// search folder (the per-user folder, then the data folder), then in the
// data index: every plain file under the search folders and every member of
// every ".vok" archive found there, matched ignoring ASCII case, also as a
// gzip variant with the suffix ".gz". A name without "@" is a real path used
// as given. The search folders and the index are built once, on first use;
// files created later are found through the folders only.
//
// ".vok" archive: header lines "<size> <member path>\n", a line "-\n", then
// the members' bytes back to back in header order. Members are read in
// place by offset and size. A malformed archive (a line without its line
// feed, a line that starts with no number, a size that is negative or runs
// past the end, no "-" line) is dropped whole; others stay.
//
// Names that come out of data files (demos, tracks, sound files, datagrams)
// must be data names: "@" and a relative path without "..", empty segments
// or backslashes (texture loaders strip their own "!" first), so that a shared
// file can never make the game open a file outside the search folders.
//
// Only regular files open: a FIFO, device, socket or folder is refused with
// a warning, and no open ever blocks. Folder and file names beginning with
// "." are not indexed (the editor stages its saves in such folders).
//
// File modes are C modes ("rb", "wb", ...). A mode beginning with "~" first
// copies an existing file to the numbered backup "<path>.~N~". Writes create
// the parent folders. A read of a real path that fails retries "<path>.gz".
// Main thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/stream.h"
#include "base/util_array.h"

enum {
    FS_MAX_SEARCH_DIRS = 2,
    FS_NAME_MAX = 511,  // longest search folder + name path tried
    FS_PATH_MAX = 1023, // longest real path handled
};

struct file_index_entry {
    char *path;       // the real file to open (plain file or archive)
    const char *name; // relative name (member path for an archive member)
    int32_t offset;   // data offset in path: 0, or the member's start
    int32_t size;     // bytes (file size, or member size)
    int32_t source;   // search folder index, or folders + k for archive k
};

// --- search folders ---
// The index-th search folder prefix (ends in "/"), or null out of range.
const char *fs_search_dir(int index);
// New heap string a + b with "\\" as "/" and runs of "/" collapsed; null
// when a or b is null or allocation fails.
char *fs_path_join(const char *a, const char *b);

// --- data index ---
// Builds the index once; 1 when it exists.
int fs_index_build(void);
// Adds the regular files under folder recursively (names relative after
// root_length characters); 1, or 0 when the folder cannot be listed.
int fs_index_scan_dir(const char *folder, int root_length, int source);
// Orders file_index_entry by relative name (bytes), then source ascending.
int fs_index_compare(const void *a, const void *b);
// The built index (a table of file_index_entry), or null before the build.
const growable_array *fs_index(void);
// The null-terminated list of unique relative names, sorted by bytes; owned
// by the file layer for the run. Never null (failure to build ends the run).
const char *const *fs_list(void);
// Forgets the search folders and the index; the next use builds them anew
// from the environment (shutdown and tests).
void fs_shutdown(void);

// --- names from data files ---
// 1 when name is a data name as above, else 0.
int fs_data_name_ok(const char *name);
// As fs_data_name_ok, logging "Warning: refused file name" with where on 0.
int fs_data_name_check(const char *name, const char *where);

// --- opening ---
// Opens the real path with a C mode, never blocking, only when it is a
// regular file (a warning on the log otherwise) and, for writing, never
// through a symbolic link; the file, or null with errno set.
FILE *fs_open_regular(const char *path, const char *mode);
// Finds name (see above) and opens it into s; 1, or 0 with nothing open.
int fs_open_stream(stream *s, const char *name, const char *mode);
// Opens the real path into s (folders, backups, ".gz" retry); 1 or 0.
int fs_open_plain(stream *s, const char *path, const char *mode);
// Renames from to to ("@" names in the per-user folder); never replaces an
// existing file: 1 done, 0 failed or to already exists.
int fs_rename(const char *from, const char *to);
// Atomically puts from in place of to, replacing to when it exists (the
// last step of a save through a temporary file); 1 done, 0 failed.
int fs_replace(const char *from, const char *to);
// Flushes, syncs to the disk and closes s: 1 when all of it succeeded (a
// file about to replace another must be on the disk before the rename).
int fs_sync_close(stream *s);
// Syncs a folder, so that renames inside it are on the disk; 1 or 0.
int fs_sync_folder(const char *path);

// --- saving a file whole ---
// Every save that replaces a file goes through these: the new bytes are
// written under the temporary "<real path>.tmp" beside the target, synced to
// the disk, renamed over the target and its folder synced. The temporary
// file is created new and exclusive (what stood under its name is removed
// first, a link included, never followed). On any failure the temporary
// file is removed, the old file stays whole, and the failure is said once on
// the console and the log: "Can't open 'NAME': REASON" when the file could
// not be created, "Can't write 'NAME': REASON" when writing, syncing or the
// rename failed.
enum { FS_SAVE_MOST = 16 }; // files one fs_save_all may write

struct fs_save_job {
    const char *name;                       // the file to replace
    int (*write)(stream *s, void *context); // 1 when all of it was written
    void *context;                          // handed to write
    const char *shown;                      // its name in messages; null: from name
};

// Saves name whole: write fills its temporary file; 1 when name now holds
// what write wrote, 0 with the old file untouched.
int fs_save(const char *name, int (*write)(stream *s, void *context), void *context);
// Saves count (up to FS_SAVE_MOST) files together: none is renamed into place
// until every one is written and synced. 1 when all are in place; on 0,
// *failed (may be null) is the index of the job that failed, or -1.
int fs_save_all(const fs_save_job *jobs, int count, int *failed);
// Copies file layer name from over to as a save (fs_save); 1, or 0 with to
// left as it was.
int fs_copy_file(const char *from, const char *to);
// The last step of a save written into an open stream under the temporary
// name tmp: syncs and closes s and puts tmp in place of name (fs_replace),
// then syncs the folder; on any failure tmp is removed and the old file
// stays. 1 when name now holds the new file.
int fs_commit(stream *s, const char *tmp, const char *name);
// Closes an unfinished save s (may be null) and removes its temporary file
// tmp; always 0, the result of the failed save.
int fs_discard(stream *s, const char *tmp);

// --- saving a folder whole ---
// A save of several files that must land together (a track) writes them
// into a fresh staging folder beside the target, which already holds links
// to every file of the target, then swaps the two folders in one rename:
// killed at any moment, the target holds the whole old or the whole new set.
// Real path of folder (an "@" name lives in search folder 0) and of its
// staging folder "<parent>/.<base>.saving", made empty with the target's
// files linked in; 1, or 0 with nothing made.
int fs_stage_begin(const char *folder, char *target, char *stage, size_t size);
// Syncs the staging folder and swaps it in for the target; the old set is
// then removed. 1 when the target now holds the staged set.
int fs_stage_commit(const char *target, const char *stage);
// Removes a staging folder and everything in it (a failed save).
void fs_stage_abandon(const char *stage);

// --- desktop and start-up ---
// Opens the per-user folder in the desktop's file manager (xdg-open); 1 when
// the command was started, 0 without a per-user folder or on failure.
int fs_open_home_folder(void);
// Sets the expected RIPEMD-160 digest (40 hex digits) of "zzzz.vok".
void fs_set_game_data_digest(const char *hex40);
// Points the log at "lastlog.txt" in the per-user folder, then checks that a
// search folder holds "zzzz.vok" whose first 1 MiB has the expected digest;
// 1 when one does, 0 otherwise (also when no digest was set).
int fs_check_game_data(void);
