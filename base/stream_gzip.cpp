// gzip data read through zlib's raw inflate under our own reader, so a
// member never reads past its archive bounds and only the first gzip member
// of a file is delivered. The trailer (CRC-32, length) is not checked.
//
// Header: 1f 8b, method 8, flags, 4 bytes time, extra flags, OS; then by
// flag 0x04 a 2-byte little-endian length and that many bytes, 0x08 a
// zero-terminated name, 0x10 a zero-terminated comment, 0x02 a 2-byte
// header check. The whole header must lie in the first input block.
#include "base/stream.h"

#include <string.h>

enum { GZ_FEXTRA = 0x04, GZ_FNAME = 0x08, GZ_FCOMMENT = 0x10, GZ_FHCRC = 0x02, GZ_RESERVED = 0xe0 };

// Offset just past the header in the first n input bytes, or -1.
static int gz_header_end(const uint8_t *in, int n)
{
    if (n < 4 || in[0] != 0x1f || in[1] != 0x8b || in[2] != 8 || (in[3] & GZ_RESERVED))
        return -1;
    int flags = in[3];
    int i = 10;
    if (i > n)
        return -1;
    if (flags & GZ_FEXTRA) {
        if (i + 2 > n)
            return -1;
        i += 2 + (in[i] | in[i + 1] << 8);
        if (i > n)
            return -1;
    }
    for (int bit = GZ_FNAME; bit <= GZ_FCOMMENT; bit <<= 1) {
        if (!(flags & bit))
            continue;
        while (i < n && in[i] != 0)
            i++;
        if (i >= n)
            return -1;
        i++;
    }
    if (flags & GZ_FHCRC) {
        if (i + 2 > n)
            return -1;
        i += 2;
    }
    return i;
}

// Reads the next block of compressed input; 0 when none is left.
static int gz_fill_input(stream *s)
{
    int want = s->compressed_size - s->compressed_read;
    if (want > FS_GZ_INPUT_SIZE)
        want = FS_GZ_INPUT_SIZE;
    int got = want > 0 ? (int)fread(s->input, 1, (size_t)want, s->file) : 0;
    s->compressed_read += got;
    s->inflate_state.next_in = s->input;
    s->inflate_state.avail_in = (uInt)got;
    return got > 0;
}

int fs_gz_begin(stream *s)
{
    s->compressed_size = s->limit;
    s->limit = FS_NO_LIMIT;
    s->compressed_read = 0;
    s->stream_end = 0;
    memset(&s->inflate_state, 0, sizeof s->inflate_state);
    s->inflate_state.next_out = s->window;
    s->inflate_state.avail_out = FS_GZ_WINDOW_SIZE;
    s->window_read = s->window;

    gz_fill_input(s);
    int n = (int)s->inflate_state.avail_in;
    int start = gz_header_end(s->input, n);
    if (start < 0)
        return 0;
    s->inflate_state.next_in = s->input + start;
    s->inflate_state.avail_in = (uInt)(n - start);
    if (inflateInit2(&s->inflate_state, -15) != Z_OK)
        return 0;
    s->gzip = 1;
    return 1;
}

// Inflates until the window is full or the stream ends. Truncated input,
// corrupt data or a call that makes no progress ends the stream, so a bad
// file can never keep a reader waiting.
static void gz_inflate_window(stream *s)
{
    z_stream *z = &s->inflate_state;
    while (z->avail_out > 0 && !s->stream_end) {
        if (z->avail_in == 0 && !gz_fill_input(s)) {
            s->stream_end = 1;
            break;
        }
        uInt in = z->avail_in, out = z->avail_out;
        int r = inflate(z, Z_NO_FLUSH);
        if (r != Z_OK || (in == z->avail_in && out == z->avail_out))
            s->stream_end = 1;
    }
}

int fs_read_gz(stream *s, void *buffer, int count)
{
    uint8_t *out = (uint8_t *)buffer;
    int delivered = 0;
    for (;;) {
        int avail = (int)(s->inflate_state.next_out - s->window_read);
        int take = avail < count - delivered ? avail : count - delivered;
        memcpy(out + delivered, s->window_read, (size_t)take);
        s->window_read += take;
        delivered += take;
        if (delivered >= count || s->stream_end)
            return delivered;
        if (s->inflate_state.avail_out == 0) {
            s->inflate_state.next_out = s->window;
            s->inflate_state.avail_out = FS_GZ_WINDOW_SIZE;
            s->window_read = s->window;
        }
        gz_inflate_window(s);
    }
}
