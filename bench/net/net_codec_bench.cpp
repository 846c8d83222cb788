// Cost of the validity check on a full states packet and of the reliable
// channel's send/receive/acknowledge cycle.
#include <benchmark/benchmark.h>
#include <string.h>

#include "net/packet.h"
#include "net/reliable.h"

// Times two parts of the network code without a socket: checking a packet filled to the record
// limit, and a message's trip through the reliable channel. The packet is built once and then only
// read, while the two channels keep their state from one iteration to the next.
static void BM_CheckFullStatesPacket(benchmark::State &state)
{
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_STATES);
    pkt_put_u32(&w, 1);
    pkt_put_u32(&w, 1000);
    pkt_put_u32(&w, 0);
    // The same constant bounds the loop below, so the number written here agrees with the records
    // that follow.
    pkt_put_u32(&w, NET_MAX_RECORDS);
    uint8_t record[NET_RECORD_SIZE] = {0};
    for (int i = 0; i < NET_MAX_RECORDS; i++)
        pkt_put_bytes(&w, record, sizeof record);
    for (auto _ : state)
        benchmark::DoNotOptimize(net_packet_check(b, w.length, 0));
}
BENCHMARK(BM_CheckFullStatesPacket);

static void ignore(void *, const uint8_t *, int) {}

static void BM_ReliableCycle(benchmark::State &state)
{
    static net_reliable_channel sender, receiver;
    net_reliable_reset(&sender);
    net_reliable_reset(&receiver);
    uint8_t b[64] = {17};
    double now = 0;
    for (auto _ : state) {
        net_reliable_append(&sender, b, sizeof b, 1);
        const net_reliable_msg *m = net_reliable_due(&sender, now += 1.0);
        net_reliable_receive(&receiver, m->sequence, m->bytes, m->length, ignore, nullptr);
        // Acknowledging in the same round keeps sent messages from piling up in the sender.
        net_reliable_acked(&sender, m->sequence);
    }
}
BENCHMARK(BM_ReliableCycle);
// main: net_load_bench.cpp, which takes the load's client counts.
