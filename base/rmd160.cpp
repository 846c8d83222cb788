// RIPEMD-160: two parallel lines of five rounds of 16 steps over each
// 64-byte block, combined into the five chaining words.
#include "base/rmd160.h"

#include <string.h>

// Computes a RIPEMD-160 digest of a byte stream and converts or compares it as hex text. A context
// goes through rmd160_init, then any number of rmd160_update calls, then one rmd160_final, which
// leaves the result in digest. Update gathers bytes in the context's block and compresses it
// whenever it fills, so the way a message is split into calls does not affect the result. The
// tables here give the word order, rotations and constants for the two lines that rmd160_compress
// runs side by side.
static const uint8_t rmd_r[80] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
                                  7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,
                                  3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,
                                  1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,
                                  4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
static const uint8_t rmd_rp[80] = {5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
                                   6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
                                   15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
                                   8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,
                                   12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
static const uint8_t rmd_s[80] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                                  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                                  11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                                  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,
                                  9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
static const uint8_t rmd_sp[80] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
                                   9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
                                   9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
                                   15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,
                                   8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
static const uint32_t rmd_k[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
static const uint32_t rmd_kp[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

// n has to be 1 to 31, since a shift by 32 is undefined; the tables and the fixed 10 stay within
// that.
static uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The round function f_j for round j = 0..4.
static uint32_t rmd_f(int j, uint32_t x, uint32_t y, uint32_t z)
{
    switch (j) {
    case 0: return x ^ y ^ z;
    // A bitwise choice: where x has a 1 the bit comes from y, elsewhere from z. Round 3 does the
    // same with z choosing between x and y.
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

rmd160_ctx *rmd160_init(rmd160_ctx *ctx)
{
    // Clears the byte count and fill level as well as the block, so a used context can start a new
    // message here.
    memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xc3d2e1f0;
    return ctx;
}

void rmd160_compress(rmd160_ctx *ctx, const uint32_t x[16])
{
    uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3],
             e = ctx->state[4];
    uint32_t ap = a, bp = b, cp = c, dp = d, ep = e;
    for (int i = 0; i < 80; i++) {
        // Steps 0 to 15 are round 0, 16 to 31 round 1 and so on. The second line uses the round
        // functions in reverse order, so step 20 runs function 1 on the left and function 3 on the
        // right.
        int j = i / 16;
        uint32_t t = rol(a + rmd_f(j, b, c, d) + x[rmd_r[i]] + rmd_k[j], rmd_s[i]) + e;
        // The five variables shift along by one place, so e has to be used in t before it is
        // replaced, and b is written last.
        a = e;
        e = d;
        d = rol(c, 10);
        c = b;
        b = t;
        t = rol(ap + rmd_f(4 - j, bp, cp, dp) + x[rmd_rp[i]] + rmd_kp[j], rmd_sp[i]) + ep;
        ap = ep;
        ep = dp;
        dp = rol(cp, 10);
        cp = bp;
        bp = t;
    }
    // The two lines are added crosswise to the old state. The new first word needs the old
    // state[1], which the next line overwrites, and the old state[0] is still needed for state[4],
    // so the value waits in t until the end.
    uint32_t t = ctx->state[1] + c + dp;
    ctx->state[1] = ctx->state[2] + d + ep;
    ctx->state[2] = ctx->state[3] + e + ap;
    ctx->state[3] = ctx->state[4] + a + bp;
    ctx->state[4] = ctx->state[0] + b + cp;
    ctx->state[0] = t;
}

static void compress_block(rmd160_ctx *ctx, const uint8_t *block)
{
    uint32_t words[16];
    // Words are little-endian whatever the machine: bytes 01 02 03 04 give 0x04030201. Widening
    // before the shift keeps a high top byte out of the sign bit.
    for (int i = 0; i < 16; i++)
        words[i] = (uint32_t)block[4 * i] | (uint32_t)block[4 * i + 1] << 8 |
                   (uint32_t)block[4 * i + 2] << 16 | (uint32_t)block[4 * i + 3] << 24;
    rmd160_compress(ctx, words);
}

void rmd160_update(rmd160_ctx *ctx, const void *bytes, uint32_t length)
{
    const uint8_t *p = (const uint8_t *)bytes;
    uint32_t low = ctx->count_low + length;
    // An unsigned sum smaller than its operand has wrapped: 0xfffffff0 + 0x20 gives 0x10, and the
    // carry goes to the high word.
    if (low < ctx->count_low)
        ctx->count_high++;
    ctx->count_low = low;
    while (length > 0) {
        // With 60 bytes held and 10 arriving, 4 complete the block, which is compressed, and the
        // other 6 start the next. On return fill is therefore below the block size, which
        // rmd160_final relies on for its marker byte.
        uint32_t take = RMD160_BLOCK_SIZE - ctx->fill;
        if (take > length)
            take = length;
        memcpy(ctx->block + ctx->fill, p, take);
        ctx->fill += take;
        p += take;
        length -= take;
        if (ctx->fill == RMD160_BLOCK_SIZE) {
            compress_block(ctx, ctx->block);
            ctx->fill = 0;
        }
    }
}

void rmd160_final(rmd160_ctx *ctx)
{
    // The message length in bits, as two words; the top three bits of the low byte count move into
    // the high word. It is taken from the counts, so padding does not alter it.
    uint32_t bits_low = ctx->count_low << 3;
    uint32_t bits_high = ctx->count_high << 3 | ctx->count_low >> 29;
    ctx->block[ctx->fill++] = 0x80;
    // The last 8 bytes are reserved for the length. With 55 bytes held the marker makes 56 and all
    // fits in one block; with 56 it makes 57, so this block is zero-filled and the length goes
    // into another.
    if (ctx->fill > 56) {
        memset(ctx->block + ctx->fill, 0, RMD160_BLOCK_SIZE - ctx->fill);
        compress_block(ctx, ctx->block);
        ctx->fill = 0;
    }
    memset(ctx->block + ctx->fill, 0, 56 - ctx->fill);
    for (int i = 0; i < 4; i++) {
        ctx->block[56 + i] = (uint8_t)(bits_low >> (8 * i));
        ctx->block[60 + i] = (uint8_t)(bits_high >> (8 * i));
    }
    // This folds the padding into the state, so the context needs rmd160_init before it takes
    // another message.
    compress_block(ctx, ctx->block);
    ctx->fill = 0;
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++)
            ctx->digest[4 * i + k] = (uint8_t)(ctx->state[i] >> (8 * k));
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // The terminating zero lands here too, which is how a short text is noticed.
    return -1;
}

// Two hex digits per byte; a text that ends early or holds a non-digit
// never matches.
int rmd160_equals_hex(const char *hex, const uint8_t digest[RMD160_DIGEST_SIZE])
{
    if (!hex)
        return 0;
    for (int i = 0; i < RMD160_DIGEST_SIZE; i++) {
        int hi = hex_digit(hex[2 * i]);
        // Checked before the second digit is read, so the comparison does not run past the end of
        // a text that stops here.
        if (hi < 0)
            return 0;
        int lo = hex_digit(hex[2 * i + 1]);
        if (lo < 0)
            return 0;
        if ((hi << 4 | lo) != digest[i])
            return 0;
    }
    return 1;
}

void rmd160_to_hex(const uint8_t digest[RMD160_DIGEST_SIZE], char out[41])
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < RMD160_DIGEST_SIZE; i++) {
        // High half first: byte 0xa5 becomes "a5". Twenty bytes fill 40 characters, and the
        // terminator takes the last of the 41 the caller provides.
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[40] = 0;
}
