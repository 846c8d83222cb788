// gzip compression of archive members whose names end in ".gz"; the game
// reads them decompressed under the name without the suffix.
#include "tools/databuilder/db.h"

#include <string.h>
#include <zlib.h>

int db_gzip(db_buf *out, const void *bytes, size_t len)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // window bits 15 + 16: a gzip wrapper with a zeroed header (no time stamp)
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    z.next_in = (Bytef *)bytes;
    z.avail_in = (uInt)len;
    int r;
    do {
        unsigned char block[65536];
        z.next_out = block;
        z.avail_out = sizeof block;
        r = deflate(&z, Z_FINISH);
        if (r == Z_STREAM_ERROR)
            break;
        db_buf_put(out, block, sizeof block - z.avail_out);
    } while (r != Z_STREAM_END);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}
