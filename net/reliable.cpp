// Reliable ordered channel over unreliable datagrams.
#include "net/reliable.h"

#include <string.h>

// Sending and receiving share one channel struct but use separate fields of it. Append puts a
// numbered copy at the ring's tail, due hands out the head repeatedly, and acked moves the head on
// so that the next message can go. Receive passes the message whose turn it is to the handler,
// then drains the held list while the sequences run on.
void net_reliable_reset(net_reliable_channel *ch)
{
    ch->next_own = 0;
    ch->next_expected = 0;
    ch->queue_head = 0;
    ch->queue_count = 0;
    ch->held_count = 0;
}

static void stamp_u32(uint8_t *at, uint32_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
    at[2] = (uint8_t)(v >> 16);
    at[3] = (uint8_t)(v >> 24);
}

int net_reliable_append(net_reliable_channel *ch, const uint8_t *bytes, int length, int seq_at)
{
    // Tested before next_own moves, so a refused message uses up no sequence; a gap would leave
    // the peer waiting for good. The last test also turns away lengths below 4.
    if (ch->queue_count >= NET_RELIABLE_QUEUE || length > NET_RELIABLE_BYTES || seq_at < 0 ||
        seq_at + 4 > length)
        return 0;
    net_reliable_msg *m = &ch->queue[(ch->queue_head + ch->queue_count) % NET_RELIABLE_QUEUE];
    m->resend_time = 0;
    m->sequence = ch->next_own++;
    m->length = length;
    memcpy(m->bytes, bytes, (size_t)length);
    stamp_u32(m->bytes + seq_at, m->sequence);
    ch->queue_count++;
    return 1;
}

int net_reliable_queue(net_reliable_channel *ch, pkt_writer *w, int subtype, const void *payload,
                       int length)
{
    // Marks where the zero placeholder goes; only the queued copy gets the real sequence there.
    int seq_at = w->length;
    pkt_put_u32(w, 0);
    pkt_put_u8(w, subtype);
    pkt_put_bytes(w, payload, length);
    return pkt_write_ok(w) && net_reliable_append(ch, w->bytes, w->length, seq_at);
}

const net_reliable_msg *net_reliable_due(net_reliable_channel *ch, double now)
{
    if (ch->queue_count == 0)
        return nullptr;
    net_reliable_msg *m = &ch->queue[ch->queue_head];
    if (!(now > m->resend_time))
        return nullptr;
    m->resend_time = now + NET_RELIABLE_RESEND;
    return m;
}

net_reliable_msg *net_reliable_unsent_tail(net_reliable_channel *ch)
{
    if (ch->queue_count == 0)
        return nullptr;
    net_reliable_msg *m = &ch->queue[(ch->queue_head + ch->queue_count - 1) % NET_RELIABLE_QUEUE];
    // A lone message is also the head, so only its zero resend_time shows that it has not gone
    // out.
    return ch->queue_count > 1 || m->resend_time == 0 ? m : nullptr;
}

int net_reliable_acked(net_reliable_channel *ch, uint32_t seq)
{
    if (ch->queue_count == 0 || ch->queue[ch->queue_head].sequence != seq)
        return 0;
    ch->queue_head = (ch->queue_head + 1) % NET_RELIABLE_QUEUE;
    ch->queue_count--;
    return 1;
}

static int hold(net_reliable_channel *ch, uint32_t seq, const uint8_t *bytes, int length)
{
    if (ch->held_count >= NET_RELIABLE_HELD || length > NET_RELIABLE_BYTES)
        return 0;
    int at = ch->held_count;
    // Inserting 8 into 5, 7, 9 stops at index 2, so only the 9 shifts.
    while (at > 0 && ch->held[at - 1].sequence > seq)
        at--;
    memmove(&ch->held[at + 1], &ch->held[at], sizeof ch->held[0] * (size_t)(ch->held_count - at));
    ch->held[at].sequence = seq;
    ch->held[at].length = length;
    ch->held[at].resend_time = 0;
    memcpy(ch->held[at].bytes, bytes, (size_t)length);
    ch->held_count++;
    return 1;
}

static void pop_held(net_reliable_channel *ch)
{
    ch->held_count--;
    memmove(&ch->held[0], &ch->held[1], sizeof ch->held[0] * (size_t)ch->held_count);
}

int net_reliable_receive(net_reliable_channel *ch, uint32_t seq, const uint8_t *bytes, int length,
                         net_reliable_handler handle, void *ctx)
{
    // A repeat still returns 1, since the earlier acknowledgment may have been lost and the peer
    // would keep resending.
    if (seq < ch->next_expected)
        return 1;
    if (seq > ch->next_expected)
        return hold(ch, seq, bytes, length);
    // Advanced before the handler runs, so the same sequence received from inside it counts as a
    // repeat.
    ch->next_expected++;
    handle(ctx, bytes, length);
    // With 4, 4, 6 held and 3 arriving, 3 and 4 are handled, the second 4 is dropped and 6 waits
    // for 5.
    while (ch->held_count > 0) {
        net_reliable_msg *h = &ch->held[0];
        if (h->sequence == ch->next_expected) {
            ch->next_expected++;
            // Copy out first: the handler may queue or receive more.
            net_reliable_msg m = *h;
            pop_held(ch);
            handle(ctx, m.bytes, m.length);
        } else if (h->sequence < ch->next_expected) {
            pop_held(ch);
        } else {
            break;
        }
    }
    return 1;
}
