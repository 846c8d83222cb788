// Streams over plain files and archive members: byte reads bounded by the
// member's limit, the pushed-back byte, and writes whose failures are
// remembered until fs_close.
#include "base/stream.h"

#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/fs.h"
#include "base/fs_internal.h"
#include "base/util_console.h"

// The caller owns the stream and must end it with fs_close, which frees it. On failure nothing is
// left allocated.
stream *fs_open(const char *name, const char *mode)
{
    stream *s = (stream *)malloc(sizeof *s);
    if (!s)
        return NULL;
    memset(s, 0, sizeof *s);
    // Zero is a valid byte value, so the cleared field would read as a pushed-back 0; -1 marks it
    // empty.
    s->pushed_back = -1;
    if (!fs_open_stream(s, name, mode)) {
        int e = errno; // the open's reason, for the caller's message
        free(s);
        errno = e;
        return NULL;
    }
    // "@a/b" is kept as "a/b"; a name longer than 255 characters is cut.
    snprintf(s->name, sizeof s->name, "%s", name[0] == '@' ? name + 1 : name);
    return s;
}

const char *fs_error_text(int err)
{
    if (err == ELOOP)
        return "a symbolic link stands there";
    // A failure that left errno at 0 gets general words, as strerror(0) would describe a success.
    return err ? strerror(err) : "the data could not be written";
}

// The first failure of a write, flush or close: its reason kept, and said
// at once when the stream asks for it.
void fs_note_write_failure(stream *s, int err)
{
    if (s->write_failed)
        return;
    s->write_failed = 1;
    s->write_error = err;
    if (!s->say_failure)
        return;
    // The fixed words take 16 characters and the name at most 250, which leaves 133 for the reason
    // before it is cut.
    char line[400];
    snprintf(line, sizeof line, "Can't write '%.250s': %s", s->name, fs_error_text(err));
    util_console_print(line);
}

void fs_say_write_failure(stream *s)
{
    if (s)
        s->say_failure = 1;
}

int fs_close(stream *s)
{
    if (!s)
        return 0;
    // gzip is set only after inflateInit2 succeeded, so inflateEnd never sees a state that was not
    // set up.
    if (s->gzip)
        inflateEnd(&s->inflate_state);
    if (s->file) {
        if (ferror(s->file))
            fs_note_write_failure(s, errno);
        // fclose writes out what is still buffered, so a full disk may show up only here.
        if (fclose(s->file) != 0)
            fs_note_write_failure(s, errno);
    }
    // Both values are copied out because s is freed before errno is set.
    int ok = !s->write_failed, err = s->write_error;
    free(s);
    if (!ok)
        errno = err;
    return ok;
}

int fs_getc(stream *s)
{
    // Position already counts this byte, so it is not raised again.
    if (s->pushed_back >= 0) {
        int c = s->pushed_back;
        s->pushed_back = -1;
        return c;
    }
    if (s->gzip) {
        uint8_t b;
        if (fs_read_gz(s, &b, 1) != 1)
            return -1;
        // fs_read_gz leaves position alone, so its callers count the bytes.
        s->position++;
        return b;
    }
    // Stops at the member's end; the archive file itself may go on with other data.
    if (s->position >= (uint32_t)s->limit)
        return -1;
    int c = getc(s->file);
    if (c == EOF)
        return -1;
    s->position++;
    return c;
}

char *fs_gets(stream *s, char *buffer, int size)
{
    if (size <= 0)
        return NULL;
    int n = 0;
    // One byte is reserved for the terminator: with size 4, "abcd\n" comes out as "abc", then
    // "d\n".
    while (n < size - 1) {
        int c = fs_getc(s);
        if (c < 0)
            break;
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    // With size 1 no byte can be read, so the result is an empty string and says nothing about the
    // end.
    if (n == 0 && size > 1)
        return NULL;
    return buffer;
}

int fs_read(stream *s, void *buffer, int count)
{
    if (count <= 0)
        return 0;
    uint8_t *out = (uint8_t *)buffer;
    int delivered = 0;
    if (s->pushed_back >= 0) {
        out[delivered++] = (uint8_t)s->pushed_back;
        s->pushed_back = -1;
    }
    // Comparing first keeps the unsigned subtraction from wrapping. With limit 10, position 8, a
    // byte pushed back and count 5, that byte comes first, want drops from 4 to 2, and 3 bytes are
    // returned with position at 10.
    uint32_t room = s->position < (uint32_t)s->limit ? (uint32_t)s->limit - s->position : 0;
    uint32_t want = (uint32_t)(count - delivered);
    if (want > room)
        want = room;
    if (want == 0)
        return delivered;
    int got = s->gzip ? fs_read_gz(s, out + delivered, (int)want)
                      : (int)fread(out + delivered, 1, want, s->file);
    s->position += (uint32_t)got;
    return delivered + got;
}

int fs_seek(stream *s, int32_t offset)
{
    // Inflate only runs forward, so gzip streams are refused; so is an offset equal to limit.
    if (s->gzip || offset < 0 || offset >= s->limit)
        return 0;
    if (fseek(s->file, (long)s->start + offset, SEEK_SET) != 0)
        return 0;
    s->pushed_back = -1;
    s->position = (uint32_t)offset;
    return 1;
}

// Bytes of the file after its current position (its size from its status).
static int64_t file_bytes_after(FILE *f)
{
    struct stat st;
    // ftell allows for stdio's read-ahead, which the descriptor's own offset would not.
    long at = ftell(f);
    if (at < 0 || fstat(fileno(f), &st) != 0 || st.st_size < at)
        return 0;
    return (int64_t)st.st_size - at;
}

int64_t fs_bytes_left(const stream *s)
{
    int64_t pushed = s->pushed_back >= 0;
    if (!s->file)
        return pushed;
    if (!s->gzip) {
        // The smaller bound wins: limit 500, position 100 and 250 bytes left in the file give 250,
        // so a cut-off file is not overestimated.
        int64_t left = file_bytes_after(s->file), in_limit = (int64_t)s->limit - s->position;
        return pushed + (left < in_limit ? left : in_limit);
    }
    // Decompressed and waiting, plus what the compressed bytes still to come
    // (buffered and in the file, within the member) can expand to.
    int64_t waiting = s->inflate_state.next_out - s->window_read;
    int64_t compressed = file_bytes_after(s->file);
    int64_t in_member = (int64_t)s->compressed_size - s->compressed_read;
    if (in_member < compressed)
        compressed = in_member;
    if (s->stream_end)
        compressed = 0;
    // Buffered input is already part of compressed_read, so it is added separately. With 24 bytes
    // waiting, 100 buffered and 50 unread, the bound is 24 + 150 * 1032 + 65536 = 220360.
    compressed += s->stream_end ? 0 : s->inflate_state.avail_in;
    // The slack covers what inflate holds inside between calls.
    return pushed + waiting + compressed * FS_DEFLATE_MOST + 65536;
}

int fs_putc(stream *s, int byte)
{
    // Success may mean only that the byte is buffered; a later flush or close can still fail.
    if (putc(byte, s->file) == EOF) {
        fs_note_write_failure(s, errno);
        return 0;
    }
    return 1;
}

int fs_puts(stream *s, const char *text)
{
    if (fputs(text, s->file) == EOF) {
        fs_note_write_failure(s, errno);
        return 0;
    }
    return 1;
}

int fs_write(stream *s, const void *data, int count)
{
    // A negative count would turn into a huge size_t; it is refused without marking the stream as
    // failed.
    if (count < 0)
        return 0;
    if (fwrite(data, 1, (size_t)count, s->file) != (size_t)count) {
        fs_note_write_failure(s, errno);
        return 0;
    }
    return 1;
}

int fs_printf(stream *s, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(s->file, format, ap);
    va_end(ap);
    // Zero characters printed is a success; only a negative result is an error.
    if (r < 0) {
        fs_note_write_failure(s, errno);
        return 0;
    }
    return 1;
}

int fs_flush(stream *s)
{
    if (fflush(s->file) != 0) {
        fs_note_write_failure(s, errno);
        return 0;
    }
    return 1;
}
