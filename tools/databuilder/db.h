// The game-data builder: every file the game reads is made here, from code
// and the small text templates in tools/data.
//
// A generated file is one row of the file table (db_files.cpp): its path in
// the data folder, whether it goes into the "zzzz.vok" archive or stays a
// plain file of a track folder, and the function that fills its bytes.
// Generators are pure: the same sources give the same bytes (fixed seeds, no
// clocks, no reading of the output folder), so two builds are identical.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum { DB_PATH_MAX = 256 };

// A growable byte buffer; zero-initialise, free with db_buf_free.
struct db_buf {
    uint8_t *bytes;
    size_t len;
    size_t cap;
};

// Where a generated file goes.
enum db_place { DB_ARCHIVE = 0, DB_PLAIN = 1 };

// One generated file. make fills out and returns 1, or 0 on failure.
struct db_file {
    const char *path; // relative to the data folder ("rabbithill/desc")
    int place;        // DB_ARCHIVE or DB_PLAIN
    int (*make)(db_buf *out, int arg);
    int arg; // handed to make (a track number, a model variant)
};

// --- byte buffers ---
// Appends n bytes; ends the program when memory runs out (a builder has
// nothing sensible to fall back to).
void db_buf_put(db_buf *b, const void *data, size_t n);
// Appends printf-formatted text.
void db_buf_printf(db_buf *b, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void db_buf_u16le(db_buf *b, unsigned v);
void db_buf_u32le(db_buf *b, uint32_t v);
void db_buf_free(db_buf *b);

// --- output ---
// Saves bytes to path whole (fs_save), creating the parent folders; 1 on
// success, 0 (with a message on stderr) on failure.
int db_write_file(const char *path, const void *bytes, size_t len);
// Creates every parent folder of path; 1 on success, 0 on failure.
int db_make_parents(const char *path);

// --- the file table ---
// The table of every generated file, ended by a row with a null path.
const db_file *db_file_table(void);

// --- archives ---
// A member of a ".vok" archive being built.
struct db_member {
    char name[DB_PATH_MAX];
    db_buf data;
};
// Packs count members, sorted by name, into out in the ".vok" layout:
// header lines "size name\n", a line "-\n", then the bytes back to back.
// Returns 1, or 0 when a name is unusable (empty, a line feed, too long).
int db_vok_pack(db_member *members, int count, db_buf *out);

// --- compression ---
// Appends the gzip file of len bytes to out (no name, no time stamp, so the
// bytes depend only on the input); 1, or 0 when compression fails.
int db_gzip(db_buf *out, const void *bytes, size_t len);
