// Packet codec: round trips, the validity check, rider-info texts, the
// password proof.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "net/packet.h"
#include "tests/support/ts_wiring.h"

namespace {

// Exercises the byte layout of packets and of rider-info text. A small builder lays out raw
// packets by hand, without the writer under test, and the validity tests feed them to the check
// together with a direction, since a type good one way is refused the other. The rider-info tests
// format text from strings the test sets and parse it back into the shared per-slot records. Those
// records outlive a parse, so tests that read them clear them first.
std::vector<uint8_t> packet(int type, std::vector<uint32_t> words, int extra = 0)
{
    // The extra bytes stay zero and fill the part after the words: a state with five words and 39
    // extras is 1 + 20 + 39 = 60 bytes.
    std::vector<uint8_t> b(1 + 4 * words.size() + extra, 0);
    b[0] = (uint8_t)type;
    for (size_t i = 0; i < words.size(); i++)
        for (int k = 0; k < 4; k++)
            b[1 + 4 * i + k] = (uint8_t)(words[i] >> (8 * k));
    return b;
}

TEST(Packet, WriterAndReaderRoundTrip)
{
    uint8_t b[32];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_TRACK_ACK);
    pkt_put_u32(&w, 7);
    pkt_put_u32(&w, 0xdeadbeef);
    pkt_put_text(&w, "abc");
    ASSERT_TRUE(pkt_write_ok(&w));
    // One type byte, two 4-byte words and three letters make 12, so the text goes out without a
    // terminator.
    EXPECT_EQ(w.length, 12);
    EXPECT_EQ(b[5], 0xef); // little-endian

    pkt_reader r;
    char text[8];
    // Reading starts at offset 1, past the type byte. The text has no end mark, so only the length
    // passed here stops it after "abc".
    pkt_read_begin(&r, b, w.length, 1);
    EXPECT_EQ(pkt_get_u32(&r), 7u);
    EXPECT_EQ(pkt_get_u32(&r), 0xdeadbeefu);
    pkt_get_text(&r, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(pkt_read_ok(&r));
    pkt_get_u32(&r);
    EXPECT_FALSE(pkt_read_ok(&r)); // past the end: the whole read fails
}

TEST(Packet, WriterOverflowIsRemembered)
{
    uint8_t b[6];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, 0);
    pkt_put_u32(&w, 1);
    pkt_put_u32(&w, 2); // does not fit
    pkt_put_u8(&w, 3);  // would fit, but the packet is already refused
    EXPECT_FALSE(pkt_write_ok(&w));
    // Type and first word fill 5 of the 6 bytes. The refused writes leave the length there, so no
    // half-written word is counted.
    EXPECT_EQ(w.length, 5);
}

TEST(Packet, ValidityCheck)
{
    struct row {
        const char *what;
        std::vector<uint8_t> bytes;
        int to_server, ok;
    };
    // Slots end at 159, so 160 is refused as a slot, yet a race set-up accepts 160 as its warm-up
    // gate and refuses 161. The count 0x40000000 times four wraps to 0 in 32 bits, so a size
    // worked out in 32 bits could wrongly match a packet with no records.
    const row rows[] = {
        {"hello", packet(NET_HELLO, {1, 0, 11}), 1, 1},
        {"hello short", packet(NET_HELLO, {1, 0}), 1, 0},
        {"hello bad flag", packet(NET_HELLO, {2, 0, 11}), 1, 0},
        {"state", packet(NET_STATE, {3, 9, 1, 0, 4}, 39), 1, 1},
        {"state bad slot", packet(NET_STATE, {160, 9, 1, 0, 4}, 39), 1, 0},
        {"state oversized", packet(NET_STATE, {3, 9, 1, 0, 4}, 40), 1, 0},
        {"client info", packet(NET_CLIENT_INFO, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1, 1},
        {"server type from client", packet(NET_ACCEPT, {0, 0, 5}), 1, 0},
        {"unknown type", packet(19, {0, 0, 0}), 1, 0},
        {"empty", {}, 0, 0},
        {"accept", packet(NET_ACCEPT, {4, 1, 5}), 0, 1},
        {"accept bad slot", packet(NET_ACCEPT, {160, 1, 5}), 0, 0},
        {"rider info bad slot", packet(NET_RIDER_INFO, {1, 200}), 0, 0},
        {"race set-up warm-up", packet(NET_RACE_SETUP, {1, 160}), 0, 1},
        {"race set-up bad gate", packet(NET_RACE_SETUP, {1, 161}), 0, 0},
        {"states none", packet(NET_STATES, {1, 2, 0, 0}), 0, 1},
        {"states oversized count", packet(NET_STATES, {1, 2, 0, 0x40000000}), 0, 0},
        {"track short", packet(NET_TRACK, {1, 0, 3, 0}, 19), 0, 0},
        {"client type from server", packet(NET_HELLO, {0, 0, 11}), 0, 0},
    };
    for (const row &r : rows)
        EXPECT_EQ(net_packet_check(r.bytes.data(), (int)r.bytes.size(), r.to_server), r.ok)
            << r.what;
    // The limit counts the type byte: this packet is NET_MAX_TEXT + 1 bytes in all, one too many.
    std::vector<uint8_t> big(NET_MAX_TEXT + 1, 0);
    big[0] = NET_MESSAGE;
    EXPECT_FALSE(net_packet_check(big.data(), (int)big.size(), 0));
}

TEST(Packet, GateTimesCountMustFit)
{
    // head (6) + race id + count, then one 12-byte record
    std::vector<uint8_t> b = packet(NET_RELIABLE, {0}, 1 + 8 + 12);
    b[5] = NET_REL_GATE;
    // The count's low byte is at 10, after the 6-byte head and the 4-byte race id. One record ends
    // exactly at byte 26, the packet's size; two would need 38.
    b[10] = 1;
    EXPECT_TRUE(net_packet_check(b.data(), (int)b.size(), 0));
    b[10] = 2;
    EXPECT_FALSE(net_packet_check(b.data(), (int)b.size(), 0));
}

TEST(Packet, PasswordProof)
{
    EXPECT_EQ(net_password_proof(nullptr, 1234), 0u);
    EXPECT_EQ(net_password_proof("", 1234), 0u);
    // The proof repeats for the same password and number, and changes when either does, even by
    // one letter's case.
    uint32_t a = net_password_proof("secret", 1234);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, net_password_proof("secret", 1234));
    EXPECT_NE(a, net_password_proof("secret", 1235));
    EXPECT_NE(a, net_password_proof("secreT", 1234));
}

// Kept at file scope because texts hands out pointers into them, which must stay valid after it
// returns.
std::string own_bike, own_number, own_name;

void texts(net_own_texts *t)
{
    t->bike = own_bike.c_str();
    t->gear = "gear";
    t->bike_graphics = "graphics";
    t->wheel_graphics = nullptr;
    t->helmet = "lid";
    t->number = own_number.c_str();
    t->name = own_name.c_str();
}

TEST(RiderInfo, LongAndShortForms)
{
    struct row {
        size_t name_length;
        const char *number;
        const char *bike_seen, *gear_seen, *number_seen;
    };
    // "YZ", "gear", "graphics", "", "lid", "7" and 6 separators: 24 characters
    // besides the name; 982 or more in all gives the short form.
    const row rows[] = {
        {10, "1234", "YZ", "gear", "123"},
        {982 - 24 - 1, "7", "YZ", "gear", "7"},
        {982 - 24, "7", "YZ", nullptr, "7"}, // short form: bike, number, name only
    };
    for (const row &r : rows) {
        own_bike = "YZ";
        own_number = r.number;
        own_name = std::string(r.name_length, 'n');
        ts_wire({{"net.own_texts", "names of any length, past what the Name setting holds",
                  [](ts_wiring *w) { w->net.own_texts = texts; }}});
        char buffer[NET_INFO_CAPACITY];
        int n = net_format_rider_info(buffer, sizeof buffer);
        ASSERT_LT(n, NET_INFO_CAPACITY);
        // Without this the short form's missing gear would show the previous row's, as a parse
        // leaves absent fields alone.
        net_rider_info_clear();
        ASSERT_TRUE(net_parse_rider_info(5, buffer));
        const net_rider_info_record &info = net_rider_info[5];
        EXPECT_STREQ(info.bike, r.bike_seen);
        if (r.gear_seen)
            EXPECT_STREQ(info.gear, r.gear_seen);
        else
            EXPECT_EQ(info.gear, nullptr);
        EXPECT_STREQ(info.number, r.number_seen);
        EXPECT_EQ(strlen(info.name), r.name_length);
    }
    char text[] = "x";
    EXPECT_FALSE(net_parse_rider_info(160, text));
}

TEST(RiderInfo, MissingFieldsKeepEarlierOnes)
{
    net_rider_info_clear();
    // The sixth field and the fourth line are surplus: neither may run into the helmet or the
    // name.
    char full[] = "b|g|bg|wg|h|extra\n12\nRider\nmore";
    ASSERT_TRUE(net_parse_rider_info(0, full));
    EXPECT_STREQ(net_rider_info[0].helmet, "h");
    EXPECT_STREQ(net_rider_info[0].name, "Rider");
    // Only the first two fields are present, so bike and gear change while helmet and name stay
    // from the full text.
    char partial[] = "other|g2";
    ASSERT_TRUE(net_parse_rider_info(0, partial));
    EXPECT_STREQ(net_rider_info[0].bike, "other");
    EXPECT_STREQ(net_rider_info[0].gear, "g2");
    EXPECT_STREQ(net_rider_info[0].helmet, "h");
    EXPECT_STREQ(net_rider_info[0].name, "Rider");
}

} // namespace
