// RIPEMD-160 message digest, as published: 160-bit result, little-endian
// message words, the usual padding with a 64-bit little-endian bit length.
// The caller owns the context (usually on its stack); nothing is allocated.
#pragma once

#include <stdint.h>

enum { RMD160_DIGEST_SIZE = 20, RMD160_BLOCK_SIZE = 64 };

struct rmd160_ctx {
    uint32_t state[5];                  // chaining values
    uint8_t digest[RMD160_DIGEST_SIZE]; // result, written by rmd160_final
    uint32_t count_low;                 // bytes fed so far, low half
    uint32_t count_high;                // high half
    uint8_t block[RMD160_BLOCK_SIZE];   // bytes of the incomplete block
    int32_t fill;                       // bytes in block, 0..63
};

// Sets the initial values, zero counts and an empty block; returns ctx.
rmd160_ctx *rmd160_init(rmd160_ctx *ctx);
// Appends length bytes; each completed 64-byte block is compressed at once.
void rmd160_update(rmd160_ctx *ctx, const void *bytes, uint32_t length);
// Pads, compresses the last block(s) and writes ctx->digest. Use once.
void rmd160_final(rmd160_ctx *ctx);
// The compression function of one block of 16 little-endian words.
void rmd160_compress(rmd160_ctx *ctx, const uint32_t words[16]);
// 1 when the 20 digest bytes equal the 40 hex digits of hex (either case),
// else 0 (also for a text that is short or not hexadecimal).
int rmd160_equals_hex(const char *hex, const uint8_t digest[RMD160_DIGEST_SIZE]);
// Writes the digest as 40 lower-case hex digits and a zero into out (41 bytes).
void rmd160_to_hex(const uint8_t digest[RMD160_DIGEST_SIZE], char out[41]);
