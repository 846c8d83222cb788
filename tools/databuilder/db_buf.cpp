// Growable byte buffers the generators write into.
#include "tools/databuilder/db.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Appends raw bytes, formatted text and little-endian integers to a buffer that grows by doubling,
// ending the program when memory runs out. Each writer reserves room before storing and advances
// len afterwards, so len never passes cap. Growth may move bytes, so pointers into it must not be
// kept across an append.
static void db_buf_reserve(db_buf *b, size_t extra)
{
    if (b->len + extra <= b->cap)
        return;
    size_t cap = b->cap ? b->cap : 256;
    while (cap < b->len + extra)
        cap *= 2;
    uint8_t *p = (uint8_t *)realloc(b->bytes, cap);
    if (!p) {
        fprintf(stderr, "databuilder: out of memory\n");
        exit(1);
    }
    b->bytes = p;
    b->cap = cap;
}

void db_buf_put(db_buf *b, const void *data, size_t n)
{
    if (!n)
        return;
    db_buf_reserve(b, n);
    memcpy(b->bytes + b->len, data, n);
    b->len += n;
}

void db_buf_printf(db_buf *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(0, 0, fmt, ap);
    va_end(ap);
    if (n <= 0)
        return;
    // The extra byte takes the terminator vsnprintf writes; len leaves it out, so the next append
    // overwrites it.
    db_buf_reserve(b, (size_t)n + 1);
    va_start(ap, fmt);
    vsnprintf((char *)b->bytes + b->len, (size_t)n + 1, fmt, ap);
    va_end(ap);
    b->len += (size_t)n;
}

void db_buf_u16le(db_buf *b, unsigned v)
{
    uint8_t c[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    db_buf_put(b, c, 2);
}

void db_buf_u32le(db_buf *b, uint32_t v)
{
    uint8_t c[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    db_buf_put(b, c, 4);
}

void db_buf_free(db_buf *b)
{
    free(b->bytes);
    b->bytes = 0;
    b->len = b->cap = 0;
}
