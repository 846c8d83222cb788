// Streams: an open data file of the file layer. A stream is a whole plain
// file, a byte range of a ".vok" archive (start and limit bound it), or a
// gzip file (plain or archive member) decompressed on the fly through raw
// inflate into a 1024-byte window, so no whole file is held in memory.
//
// Reading keeps one pushed-back byte for the formatted reader: a look at the
// next byte takes it (position + 1) and keeps it; consuming it only clears
// the field, so bytes consumed = position - 1 while a byte is pushed back.
// Writing goes straight to the file; any failed write is remembered with its
// reason and reported by fs_close, so a failed save is never taken for a
// good one. A recording (fs_say_write_failure) also says its first failed
// write on the console at once, with the file and the reason.
// Main thread only; one caller per stream.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

enum {
    FS_GZ_INPUT_SIZE = 16384, // compressed bytes read per block
    FS_GZ_WINDOW_SIZE = 1024, // decompressed bytes buffered
    FS_NO_LIMIT = INT32_MAX,  // limit of a stream without a size bound
    FS_STREAM_NAME = 256,     // bytes kept of a stream's name
    FS_DEFLATE_MOST = 1032,   // most decompressed bytes one deflate byte gives
};

struct stream {
    FILE *file;                        // the open plain file, archive or gzip file
    int32_t start;                     // offset of the data in file (member start)
    int32_t limit;                     // bytes that may be delivered
    uint32_t position;                 // bytes taken so far (pushed-back byte counted)
    int32_t pushed_back;               // byte looked at but not consumed, or -1
    int32_t gzip;                      // 1: data are read through raw inflate
    int32_t compressed_size;           // gzip: compressed bytes available
    int32_t compressed_read;           // gzip: compressed bytes read so far
    int32_t stream_end;                // gzip: the compressed stream has ended
    z_stream inflate_state;            // gzip: raw inflate state
    uint8_t input[FS_GZ_INPUT_SIZE];   // gzip: compressed bytes
    uint8_t window[FS_GZ_WINDOW_SIZE]; // gzip: decompressed, not delivered
    uint8_t *window_read;              // gzip: next byte of window to deliver
    int32_t write_failed;              // 1 once a write or flush failed
    int32_t write_error;               // errno of the first failed write, flush or close
    int32_t say_failure;               // 1: say the first failed write on the console
    char name[FS_STREAM_NAME];         // the name it was opened by (cut), for messages
};

// --- open and close ---
// Finds name ("@" names through the search folders and the data index, see
// base/fs.h) and opens it with a C file mode; the stream, or null.
stream *fs_open(const char *name, const char *mode);
// Ends inflate, closes the file and frees s. 1 when every write, flush and
// the close succeeded; 0 when any failed (a save must then be discarded),
// with errno the first failure's.
int fs_close(stream *s);
// From now on the first failed write, flush or close of s is said once on
// the console and the log: "Can't write 'NAME': REASON" (recordings, which
// write for a long time and must not fail unseen).
void fs_say_write_failure(stream *s);
// The words for a file error errno err ("No space left on device"; a link
// where a file was to be written is named as such).
const char *fs_error_text(int err);

// --- reading ---
// The next byte 0..255, or -1 at the end of the data.
int fs_getc(stream *s);
// Reads a line (line feed kept) into buffer of size bytes, zero-terminated;
// buffer, or null when the end came before any byte.
char *fs_gets(stream *s, char *buffer, int size);
// Reads up to count bytes; the number delivered (short only at the end).
int fs_read(stream *s, void *buffer, int count);
// Moves to offset within the data; 1, or 0 for gzip, offset >= limit or a
// failed seek (the stream is then unchanged). Drops a pushed-back byte.
int fs_seek(stream *s, int32_t offset);
// The most bytes the data can still deliver: exact for plain files and
// archive members; for gzip the compressed bytes left times the largest
// expansion deflate allows. A reader never allocates more than this can fill.
int64_t fs_bytes_left(const stream *s);

// --- writing (plain files opened in a write mode) ---
// 1 when the byte was written, else 0.
int fs_putc(stream *s, int byte);
// 1 when all of text was written, else 0.
int fs_puts(stream *s, const char *text);
// 1 when all count bytes were written (none asked is no failure), else 0.
int fs_write(stream *s, const void *data, int count);
// 1 when the formatted text was written, else 0.
int fs_printf(stream *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
// 1 when buffered writes reached the file, else 0.
int fs_flush(stream *s);

// --- gzip ---
// Reads the gzip header at the file's position and starts raw inflate; 1,
// or 0 for a bad or unsupported header.
int fs_gz_begin(stream *s);
// Decompressed bytes delivered into buffer (short only at the end of the
// compressed stream, or when it is corrupt or truncated).
int fs_read_gz(stream *s, void *buffer, int count);
