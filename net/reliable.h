// Reliable ordered channel: one message in flight, resent until acknowledged;
// received messages handled once and in sequence order.
//
// Both ends keep one `net_reliable_channel` per peer. Only the send queue's
// head is ever on the wire; it goes out at once and again every 0.5 s until
// the peer's acknowledgment of its sequence removes it. Received messages
// ahead of their turn wait in the held list, sorted by sequence; repeats are
// dropped. The caller drives the clock (seconds), so the channel never reads
// time itself. Sequence comparisons are unsigned; counters start at 0.
#pragma once

#include <stdint.h>

#include "net/packet.h"

enum {
    NET_RELIABLE_BYTES = 484, // largest message held
    NET_RELIABLE_QUEUE = 64,  // messages waiting to be sent
    NET_RELIABLE_HELD = 32,   // messages held ahead of their turn
};

constexpr double NET_RELIABLE_RESEND = 0.5;

struct net_reliable_msg {
    double resend_time; // 0 = at once
    uint32_t sequence;
    int length;
    uint8_t bytes[NET_RELIABLE_BYTES];
};

struct net_reliable_channel {
    uint32_t next_own, next_expected;
    net_reliable_msg queue[NET_RELIABLE_QUEUE]; // ring, oldest at queue_head
    int queue_head, queue_count;
    net_reliable_msg held[NET_RELIABLE_HELD]; // sorted by sequence
    int held_count;
};

// Handles one in-order message (the whole datagram).
typedef void (*net_reliable_handler)(void *ctx, const uint8_t *bytes, int length);

// Counters 0, queue and held list empty.
void net_reliable_reset(net_reliable_channel *ch);
// Appends a message, writing the next own sequence at byte seq_at; 1, or 0
// (nothing queued) when the queue is full or the message too long.
int net_reliable_append(net_reliable_channel *ch, const uint8_t *bytes, int length, int seq_at);
// Finishes the reliable message that w began (the type and the sender's own
// head: the client's slot and nonce, nothing from the server) with the
// sequence, which the channel stamps, the subtype and the payload, and
// queues it. 1 when queued; 0, with nothing queued, when it did not fit one
// message (w then marks the overflow) or the queue is full.
int net_reliable_queue(net_reliable_channel *ch, pkt_writer *w, int subtype, const void *payload,
                       int length);
// The head when it is due at now (its next resend then is now + 0.5); null
// when nothing is due.
const net_reliable_msg *net_reliable_due(net_reliable_channel *ch, double now);
// The last message queued when it has never been sent (only the head is
// ever sent), so that it may still grow; null otherwise.
net_reliable_msg *net_reliable_unsent_tail(net_reliable_channel *ch);
// Removes the head when its sequence is seq; 1 when removed.
int net_reliable_acked(net_reliable_channel *ch, uint32_t seq);
// Takes one received message of sequence seq: handles it and every held one
// now in turn, drops a repeat, holds one ahead of its turn. 1 when it is to
// be acknowledged; 0 when it could not be held (the peer resends it).
int net_reliable_receive(net_reliable_channel *ch, uint32_t seq, const uint8_t *bytes, int length,
                         net_reliable_handler handle, void *ctx);
