// Reliable channel: order, resends and repeats under a lossy link driven by
// a hand-set clock.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "net/reliable.h"

namespace {

std::vector<uint32_t> handled;

void record(void *, const uint8_t *bytes, int)
{
    handled.push_back((uint32_t)bytes[1] | (uint32_t)bytes[2] << 8);
}

std::vector<uint8_t> message(uint32_t seq)
{
    std::vector<uint8_t> b(8, 0);
    b[0] = 17;
    b[1] = (uint8_t)seq;
    b[2] = (uint8_t)(seq >> 8);
    return b;
}

net_reliable_channel *fresh()
{
    static net_reliable_channel ch;
    net_reliable_reset(&ch);
    handled.clear();
    return &ch;
}

TEST(Reliable, OutOfOrderAndRepeatsAreHandledOnceInOrder)
{
    struct row {
        const char *what;
        std::vector<uint32_t> arrivals;
        std::vector<uint32_t> expected;
    };
    const row rows[] = {
        {"in order", {0, 1, 2}, {0, 1, 2}},       {"reversed", {2, 1, 0}, {0, 1, 2}},
        {"ahead twice", {1, 1, 0, 2}, {0, 1, 2}}, {"repeat of handled", {0, 0, 1, 0, 1}, {0, 1}},
        {"gap stays open", {0, 2, 3}, {0}},
    };
    for (const row &r : rows) {
        net_reliable_channel *ch = fresh();
        for (uint32_t q : r.arrivals) {
            std::vector<uint8_t> m = message(q);
            // Every arrival is acknowledged, even one held for later.
            EXPECT_TRUE(net_reliable_receive(ch, q, m.data(), (int)m.size(), record, nullptr))
                << r.what;
        }
        EXPECT_EQ(handled, r.expected) << r.what;
    }
}

// Both ends frame a message alike after their own head: the sequence the
// channel stamps, the subtype, the payload; one too long for a message is
// refused whole.
TEST(Reliable, MessagesAreFramedAfterEitherHead)
{
    struct row {
        const char *what;
        int head;    // bytes after the type: the client's slot and nonce, none from the server
        int payload; // bytes
        int queued;
    };
    const row rows[] = {
        {"client", 8, 5, 1},
        {"server", 0, 5, 1},
        {"client, longest", 8, NET_RELIABLE_BYTES - 14, 1},
        {"client, one byte over", 8, NET_RELIABLE_BYTES - 13, 0},
        {"server, one byte over", 0, NET_RELIABLE_BYTES - 5, 0},
    };
    std::vector<uint8_t> payload(NET_RELIABLE_BYTES, 0xab);
    for (const row &r : rows) {
        net_reliable_channel *ch = fresh();
        ch->next_own = 0x01020304;
        uint8_t b[NET_RELIABLE_BYTES];
        pkt_writer w;
        pkt_write_begin(&w, b, sizeof b, NET_RELIABLE);
        for (int i = 0; i < r.head; i++)
            pkt_put_u8(&w, 0x11);
        EXPECT_EQ(net_reliable_queue(ch, &w, NET_REL_CHAT, payload.data(), r.payload), r.queued)
            << r.what;
        ASSERT_EQ(ch->queue_count, r.queued) << r.what;
        EXPECT_EQ(pkt_write_ok(&w), r.queued) << r.what;
        if (!r.queued)
            continue;
        const net_reliable_msg *m = net_reliable_due(ch, 1);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->length, 1 + r.head + 5 + r.payload) << r.what;
        EXPECT_EQ(m->bytes[0], NET_RELIABLE);
        EXPECT_EQ(pkt_u32_at(m->bytes + 1 + r.head), 0x01020304u) << r.what;
        EXPECT_EQ(m->bytes[1 + r.head + 4], NET_REL_CHAT) << r.what;
        EXPECT_EQ(m->bytes[m->length - 1], 0xab) << r.what;
    }
}

TEST(Reliable, TooManyHeldAreLeftUnacknowledged)
{
    net_reliable_channel *ch = fresh();
    for (uint32_t q = 1; q <= NET_RELIABLE_HELD; q++) {
        std::vector<uint8_t> m = message(q);
        EXPECT_TRUE(net_reliable_receive(ch, q, m.data(), (int)m.size(), record, nullptr));
    }
    std::vector<uint8_t> m = message(NET_RELIABLE_HELD + 1);
    EXPECT_FALSE(
        net_reliable_receive(ch, NET_RELIABLE_HELD + 1, m.data(), (int)m.size(), record, nullptr));
    m = message(0);
    net_reliable_receive(ch, 0, m.data(), (int)m.size(), record, nullptr);
    EXPECT_EQ(handled.size(), (size_t)NET_RELIABLE_HELD + 1);
}

TEST(Reliable, HeadResentEveryHalfSecondUntilAcknowledged)
{
    net_reliable_channel *ch = fresh();
    uint8_t b[8] = {17};
    ASSERT_TRUE(net_reliable_append(ch, b, 8, 1));
    ASSERT_TRUE(net_reliable_append(ch, b, 8, 1));
    const net_reliable_msg *m = net_reliable_due(ch, 10.0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sequence, 0u);
    EXPECT_EQ(m->bytes[1], 0);
    EXPECT_EQ(net_reliable_due(ch, 10.5), nullptr); // not after, exactly at
    EXPECT_NE(net_reliable_due(ch, 10.51), nullptr);
    EXPECT_FALSE(net_reliable_acked(ch, 1)); // only the head goes
    EXPECT_TRUE(net_reliable_acked(ch, 0));
    m = net_reliable_due(ch, 10.52);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bytes[1], 1); // the sequence stamped in
    EXPECT_TRUE(net_reliable_acked(ch, 1));
    EXPECT_EQ(net_reliable_due(ch, 20.0), nullptr);
}

// Sender and receiver over a link that loses datagrams on a fixed pattern,
// both directions; the clock moves 0.1 s per round.
TEST(Reliable, EveryMessageArrivesOnceThroughLoss)
{
    static net_reliable_channel sender, receiver;
    net_reliable_reset(&sender);
    net_reliable_reset(&receiver);
    handled.clear();
    const int total = 20;
    for (int i = 0; i < total; i++) {
        uint8_t b[8] = {17};
        ASSERT_TRUE(net_reliable_append(&sender, b, 8, 1));
    }
    unsigned lose = 0x9e3779b9u;
    double now = 0;
    for (int round = 0; round < 2000 && sender.queue_count > 0; round++, now += 0.1) {
        const net_reliable_msg *m = net_reliable_due(&sender, now);
        lose = lose * 1103515245u + 12345u;
        if (!m || (lose >> 16) % 3 == 0)
            continue; // nothing due, or the message was lost
        if (!net_reliable_receive(&receiver, m->sequence, m->bytes, m->length, record, nullptr))
            continue;
        lose = lose * 1103515245u + 12345u;
        if ((lose >> 16) % 3 != 0)
            net_reliable_acked(&sender, m->sequence);
    }
    ASSERT_EQ(handled.size(), (size_t)total);
    for (int i = 0; i < total; i++)
        EXPECT_EQ(handled[i], (uint32_t)i);
}

} // namespace
