// Bounds-checked packet writer and reader, and the validity check.
#include "net/packet.h"

#include <string.h>

#include "base/rmd160.h"

// Writes and reads datagram fields within fixed bounds and decides which datagrams are acceptable.
// The typed puts and gets go through pkt_put_bytes and pkt_get_bytes, which test the space left
// and set an overflow mark that only a new begin clears. Callers can therefore handle a whole
// packet and ask once at the end. Two tables of lengths by type serve the strict check and the
// looser one for datagrams the client reads.
void pkt_write_begin(pkt_writer *w, uint8_t *bytes, int capacity, int type)
{
    w->bytes = bytes;
    w->capacity = capacity;
    w->length = 0;
    w->overflow = 0;
    pkt_put_u8(w, type);
}

void pkt_put_bytes(pkt_writer *w, const void *bytes, int n)
{
    // Compares with the space left instead of adding n to the length, which could overflow an int.
    // A refused put writes nothing, so length still ends at the last whole field.
    if (w->overflow || n < 0 || n > w->capacity - w->length) {
        w->overflow = 1;
        return;
    }
    if (n > 0)
        memcpy(w->bytes + w->length, bytes, (size_t)n);
    w->length += n;
}

void pkt_put_u8(pkt_writer *w, int v)
{
    uint8_t b = (uint8_t)v;
    pkt_put_bytes(w, &b, 1);
}

void pkt_put_u32(pkt_writer *w, uint32_t v)
{
    // Shifts give the same order on any machine: 0x01020304 goes out as 4, 3, 2, 1.
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    pkt_put_bytes(w, b, 4);
}

void pkt_put_text(pkt_writer *w, const char *text) { pkt_put_bytes(w, text, (int)strlen(text)); }

int pkt_write_ok(const pkt_writer *w) { return !w->overflow; }

void pkt_read_begin(pkt_reader *r, const uint8_t *bytes, int length, int pos)
{
    r->bytes = bytes;
    r->length = length;
    r->pos = pos;
    // Starting exactly at the end is allowed; the first get then overflows.
    r->overflow = pos > length;
}

uint32_t pkt_u32_at(const uint8_t *b)
{
    // Each byte is widened before the shift, since a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

uint32_t pkt_u32_in(const uint8_t *b, int length, int at)
{
    uint32_t v = 0;
    // With length 7 and at 5, bytes 5 and 6 count and the upper two are 0. pkt_get_u32 would give
    // 0 for the whole field.
    for (int k = 0; k < 4; k++)
        if (at + k >= 0 && at + k < length)
            v |= (uint32_t)b[at + k] << (8 * k);
    return v;
}

void pkt_get_bytes(pkt_reader *r, void *out, int n)
{
    if (r->overflow || n < 0 || n > r->length - r->pos) {
        r->overflow = 1;
        // The output is filled even on failure, so callers never see uninitialized bytes.
        memset(out, 0, n > 0 ? (size_t)n : 0);
        return;
    }
    memcpy(out, r->bytes + r->pos, (size_t)n);
    r->pos += n;
}

uint32_t pkt_get_u32(pkt_reader *r)
{
    uint8_t b[4];
    pkt_get_bytes(r, b, 4);
    return pkt_u32_at(b);
}

int pkt_get_u8(pkt_reader *r)
{
    uint8_t b;
    pkt_get_bytes(r, &b, 1);
    return b;
}

// A reader that has overflowed gives an empty text, and a text that is too long is cut without
// marking an overflow. size must be at least 1 for the closing zero.
void pkt_get_text(pkt_reader *r, char *out, int size)
{
    int n = r->overflow ? 0 : r->length - r->pos;
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        memcpy(out, r->bytes + r->pos, (size_t)n);
    out[n > 0 ? n : 0] = 0;
    r->pos += n > 0 ? n : 0;
}

int pkt_read_ok(const pkt_reader *r) { return !r->overflow; }

// Shortest and longest datagram of each type, by direction.
struct pkt_bounds {
    int min, max;
};
// A minimum of 0 marks a type that clients do not send; equal bounds mean a fixed length.
static const pkt_bounds client_bounds[NET_TYPES] = {
    {13, 13}, {0, 0},
    {0, 0},   {41, NET_MAX_TEXT},
    {0, 0},   {13, 13},
    {0, 0},   {17, 17},
    {0, 0},   {13, 13},
    {0, 0},   {60, 60},
    {0, 0},   {13, 13},
    {13, 13}, {9, 9},
    {0, 0},   {14, NET_MAX_TEXT},
    {13, 13},
};
// Each minimum covers the fixed part: 17 for states is the type byte plus race id, tick, echo and
// count.
static const pkt_bounds server_bounds[NET_TYPES] = {
    {0, 0},
    {1, NET_MAX_TEXT},
    {13, NET_MAX_TEXT},
    {0, 0},
    {37, NET_MAX_TEXT},
    {0, 0},
    {9, NET_MAX_TEXT},
    {0, 0},
    {9, NET_MAX_TEXT},
    {0, 0},
    {13, NET_MAX_TEXT},
    {17, NET_MAX_TEXT},
    {0, 0},
    {5, NET_MAX_TEXT},
    {5, NET_MAX_TEXT},
    {1, NET_MAX_TEXT},
    {1, NET_MAX_TEXT},
    {6, NET_MAX_TEXT},
    {5, NET_MAX_TEXT},
};

// Reads at fixed offsets without testing them, so the caller must have checked the length against
// server_bounds first.
static int check_server_fields(const uint8_t *b, int length)
{
    switch (b[0]) {
    case NET_ACCEPT: return pkt_u32_at(b + 1) < TRACK_NO_SLOT;
    case NET_RIDER_INFO: return pkt_u32_at(b + 5) < TRACK_NO_SLOT;
    case NET_RACE_SETUP: return pkt_u32_at(b + 5) <= TRACK_NO_SLOT;
    case NET_STATES: return pkt_u32_at(b + 13) <= NET_MAX_RECORDS;
    case NET_RELIABLE:
        // The records start at byte 14, after the header, race id and count. A datagram of 38
        // bytes has room for (38 - 14) / 12 = 2 records.
        if (b[5] == NET_REL_GATE)
            return length >= 14 && pkt_u32_at(b + 10) <= (uint32_t)(length - 14) / NET_GATE_RECORD;
        return 1;
    }
    return 1;
}

int net_packet_check(const uint8_t *bytes, int length, int to_server)
{
    if (!bytes || length < 1 || length > NET_MAX_TEXT || bytes[0] >= NET_TYPES)
        return 0;
    const pkt_bounds &bound = (to_server ? client_bounds : server_bounds)[bytes[0]];
    if (bound.min == 0 || length < bound.min || length > bound.max)
        return 0;
    if (!to_server)
        return check_server_fields(bytes, length);
    // A hello has no slot yet; its first field may only be 0 or 1. The other client types start
    // with the sender's slot.
    if (bytes[0] == NET_HELLO)
        return pkt_u32_at(bytes + 1) <= 1;
    return pkt_u32_at(bytes + 1) < TRACK_NO_SLOT;
}

int net_packet_readable(const uint8_t *b, int length)
{
    // The type is checked before it indexes the table. Only its presence there matters, not its
    // minimum length.
    if (!b || length < 1 || length > NET_MAX_TEXT || b[0] >= NET_TYPES ||
        server_bounds[b[0]].min == 0)
        return 0;
    // A field that is not there reads 0, which is in range.
    switch (b[0]) {
    case NET_ACCEPT: return pkt_u32_in(b, length, 1) < TRACK_NO_SLOT;
    case NET_RIDER_INFO: return pkt_u32_in(b, length, 5) < TRACK_NO_SLOT;
    case NET_RACE_SETUP: return pkt_u32_in(b, length, 5) <= TRACK_NO_SLOT;
    }
    return 1;
}

uint32_t net_password_proof(const char *password, uint32_t server_nonce)
{
    if (!password || !*password)
        return 0;
    rmd160_ctx ctx;
    uint8_t nonce[4] = {(uint8_t)server_nonce, (uint8_t)(server_nonce >> 8),
                        (uint8_t)(server_nonce >> 16), (uint8_t)(server_nonce >> 24)};
    rmd160_init(&ctx);
    // The password goes in before the nonce; swapping them changes the digest.
    rmd160_update(&ctx, password, (uint32_t)strlen(password));
    rmd160_update(&ctx, nonce, 4);
    rmd160_final(&ctx);
    // Bytes 9..12 of the client info are digest bytes 3, 2, 1, 0.
    return (uint32_t)ctx.digest[3] | (uint32_t)ctx.digest[2] << 8 | (uint32_t)ctx.digest[1] << 16 |
           (uint32_t)ctx.digest[0] << 24;
}
