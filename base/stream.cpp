// Streams over plain files and archive members: byte reads bounded by the
// member's limit, the pushed-back byte, and writes whose failures are
// remembered until fs_close.
#include "base/stream.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"

stream *fs_open(const char *name, const char *mode)
{
    stream *s = (stream *)malloc(sizeof *s);
    if (!s)
        return NULL;
    memset(s, 0, sizeof *s);
    s->pushed_back = -1;
    if (!fs_open_stream(s, name, mode)) {
        free(s);
        return NULL;
    }
    return s;
}

int fs_close(stream *s)
{
    if (!s)
        return 0;
    int ok = !s->write_failed;
    if (s->gzip)
        inflateEnd(&s->inflate_state);
    if (s->file) {
        if (ferror(s->file))
            ok = 0;
        if (fclose(s->file) != 0)
            ok = 0;
    }
    free(s);
    return ok;
}

int fs_getc(stream *s)
{
    if (s->pushed_back >= 0) {
        int c = s->pushed_back;
        s->pushed_back = -1;
        return c;
    }
    if (s->gzip) {
        uint8_t b;
        if (fs_read_gz(s, &b, 1) != 1)
            return -1;
        s->position++;
        return b;
    }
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
    while (n < size - 1) {
        int c = fs_getc(s);
        if (c < 0)
            break;
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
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
    if (s->gzip || offset < 0 || offset >= s->limit)
        return 0;
    if (fseek(s->file, (long)s->start + offset, SEEK_SET) != 0)
        return 0;
    s->pushed_back = -1;
    s->position = (uint32_t)offset;
    return 1;
}

int fs_putc(stream *s, int byte)
{
    if (putc(byte, s->file) == EOF) {
        s->write_failed = 1;
        return 0;
    }
    return 1;
}

int fs_puts(stream *s, const char *text)
{
    if (fputs(text, s->file) == EOF) {
        s->write_failed = 1;
        return 0;
    }
    return 1;
}

int fs_write(stream *s, const void *data, int count)
{
    if (count < 0)
        return 0;
    if (fwrite(data, 1, (size_t)count, s->file) != (size_t)count) {
        s->write_failed = 1;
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
    if (r < 0) {
        s->write_failed = 1;
        return 0;
    }
    return 1;
}

int fs_flush(stream *s)
{
    if (fflush(s->file) != 0) {
        s->write_failed = 1;
        return 0;
    }
    return 1;
}
