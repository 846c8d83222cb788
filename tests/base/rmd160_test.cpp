// RIPEMD-160 against the published test vectors, and feeding in pieces.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "base/rmd160.h"

// Hashes text in pieces of at most piece bytes and returns the digest as 40 hex digits, the form
// the tests compare with published vectors or with another split of the same text. The piece must
// not be zero, or the loop would never advance. An empty text makes no update call, so init is
// followed directly by final.
static std::string digest_hex(const std::string &text, size_t piece)
{
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    for (size_t i = 0; i < text.size(); i += piece)
        rmd160_update(&ctx, text.data() + i, (uint32_t)std::min(piece, text.size() - i));
    rmd160_final(&ctx);
    char hex[41];
    rmd160_to_hex(ctx.digest, hex);
    return hex;
}

TEST(Rmd160, PublishedVectors)
{
    struct {
        std::string text;
        const char *hex;
    } rows[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
        {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    // One more than the size keeps the piece above zero for the empty text and puts any other text
    // into a single update.
    for (auto &r : rows)
        EXPECT_EQ(digest_hex(r.text, r.text.size() + 1), r.hex) << r.text.size() << " bytes";
}

TEST(Rmd160, PiecesAcrossPaddingBoundaries)
{
    // With 64-byte blocks, 55 bytes is the longest tail that leaves room for the padding byte and
    // the 8-byte length. At 56 the padding needs another block, and 119 is 64 + 55.
    for (size_t n : {55, 56, 63, 64, 65, 119, 128}) {
        std::string text(n, 'q');
        for (size_t i = 0; i < n; i++)
            text[i] = (char)('a' + i % 26);
        std::string whole = digest_hex(text, n + 1);
        // Seven does not divide 64, so the tenth piece has one byte in the first block and six in
        // the second.
        EXPECT_EQ(digest_hex(text, 1), whole) << n;
        EXPECT_EQ(digest_hex(text, 7), whole) << n;
    }
}

TEST(Rmd160, EqualsHexEitherCase)
{
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    rmd160_update(&ctx, "abc", 3);
    rmd160_final(&ctx);
    EXPECT_EQ(rmd160_equals_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", ctx.digest), 1);
    EXPECT_EQ(rmd160_equals_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", ctx.digest), 1);
    EXPECT_EQ(rmd160_equals_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", ctx.digest), 0);
    // A correct prefix is not enough.
    EXPECT_EQ(rmd160_equals_hex("8eb208f7", ctx.digest), 0);
    EXPECT_EQ(rmd160_equals_hex("", ctx.digest), 0);
}
