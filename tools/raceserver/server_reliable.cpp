// The reliable channel's messages: chat relayed to everyone, gate times
// to everyone else in the race, rider-info updates, the server commands.
//
// Chat has an allowance per sender and waits only in the first half of a
// receiver's queue, so a flood of it never keeps a gate time or a command
// out; gate times for one receiver share a message while it waits.
#include "tools/raceserver/server.h"

#include <stdio.h>
#include <string.h>

enum {
    // Gate records that fit one message: head (14) + race id + count, 12 each.
    GATES_PER_MESSAGE = (NET_RELIABLE_BYTES - 14 - 8) / NET_GATE_RECORD,
};

int server_queue_reliable(server_state *s, int slot, int subtype, const void *payload, int length)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_RELIABLE_BYTES];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_RELIABLE);
    if (net_reliable_queue(&c->channel, &w, subtype, payload, length))
        return 1;
    if (pkt_write_ok(&w))
        server_note(s, SERVER_NOTE_QUEUE, &c->addr,
                    "Reliable message to slot %d dropped: its queue is full\n", slot);
    else
        server_note(s, SERVER_NOTE_QUEUE, &c->addr,
                    "Reliable message to slot %d dropped: %d bytes do not fit one message\n", slot,
                    length);
    return 0;
}

void server_tell(server_state *s, int slot, const char *text)
{
    server_queue_reliable(s, slot, NET_REL_CHAT, text, (int)strlen(text));
}

// Printable characters only, for the log.
static void printable(const char *in, char *out, int size)
{
    int n = 0;
    for (; *in && n < size - 1; in++)
        if ((unsigned char)*in >= 32 && *in != 127)
            out[n++] = *in;
    out[n] = 0;
}

// 1 when the sender's allowance takes one more line: SERVER_CHAT_BURST at
// once, then one every SERVER_CHAT_TICKS. The first line over it tells him
// once, until his allowance is whole again.
static int chat_allowed(server_state *s, int from)
{
    server_client *c = &s->clients[from];
    uint32_t now = s->tick, free_at = c->chat_free_at;
    if ((int32_t)(free_at - now) <= 0) {
        free_at = now;
        c->chat_told = 0;
    }
    if (free_at - now <= (uint32_t)(SERVER_CHAT_BURST - 1) * SERVER_CHAT_TICKS) {
        c->chat_free_at = free_at + SERVER_CHAT_TICKS;
        return 1;
    }
    server_note(s, SERVER_NOTE_CHAT, &c->addr, "Chat from slot %d dropped: too much at once\n",
                from);
    if (!c->chat_told)
        server_tell(s, from, "Too much chat - lines dropped");
    c->chat_told = 1;
    return 0;
}

static void relay_chat(server_state *s, int from, const uint8_t *p, int n)
{
    if (!chat_allowed(s, from))
        return;
    char text[NET_RELIABLE_BYTES], line[NET_RELIABLE_BYTES], shown[NET_RELIABLE_BYTES];
    pkt_reader r;
    pkt_read_begin(&r, p, n, 14);
    pkt_get_text(&r, text, sizeof text);
    const char *name = strrchr(s->clients[from].info, '\n');
    int len = snprintf(line, sizeof line, "%.40s: %s", name ? name + 1 : "?", text);
    if (len < 0)
        return;
    // The line must fit one message with its head.
    if (len > NET_RELIABLE_BYTES - 14)
        len = NET_RELIABLE_BYTES - 14;
    line[len] = 0;
    printable(line, shown, sizeof shown);
    printf("Chat from slot %d: %s\n", from, shown);
    for (int i = 0; i < SERVER_SLOTS; i++) {
        if (s->clients[i].phase < SERVER_SETUP)
            continue;
        if (s->clients[i].channel.queue_count < SERVER_CHAT_QUEUE)
            server_queue_reliable(s, i, NET_REL_CHAT, line, len);
        else
            server_note(s, SERVER_NOTE_QUEUE, &s->clients[i].addr,
                        "Chat to slot %d dropped: its queue is busy\n", i);
    }
}

// Adds one gate record to the last message waiting for the client when
// that is a gate-times message of this race not yet sent with room left;
// 1 when added.
static int join_waiting_gates(server_state *s, server_client *to, const uint32_t record[3])
{
    net_reliable_msg *m = net_reliable_unsent_tail(&to->channel);
    if (!m || m->bytes[5] != NET_REL_GATE || pkt_u32_at(m->bytes + 6) != s->race.id ||
        m->length + NET_GATE_RECORD > NET_RELIABLE_BYTES)
        return 0;
    pkt_writer w;
    w.bytes = m->bytes, w.capacity = NET_RELIABLE_BYTES, w.length = 10, w.overflow = 0;
    pkt_put_u32(&w, pkt_u32_at(m->bytes + 10) + 1);
    w.length = m->length;
    for (int j = 0; j < 3; j++)
        pkt_put_u32(&w, record[j]);
    m->length = w.length;
    return 1;
}

// A message of count gate records {slot, gate, tick}.
static void queue_gates(server_state *s, int slot, const uint32_t (*records)[3], int count)
{
    uint8_t b[NET_RELIABLE_BYTES];
    pkt_writer w;
    w.bytes = b, w.capacity = sizeof b, w.length = 0, w.overflow = 0;
    pkt_put_u32(&w, s->race.id);
    pkt_put_u32(&w, (uint32_t)count);
    for (int k = 0; k < count; k++)
        for (int j = 0; j < 3; j++)
            pkt_put_u32(&w, records[k][j]);
    if (pkt_write_ok(&w))
        server_queue_reliable(s, slot, NET_REL_GATE, b, w.length);
}

void server_relay_gate(server_state *s, int from, int gate, int tick)
{
    const uint32_t record[1][3] = {{(uint32_t)from, (uint32_t)gate, (uint32_t)tick}};
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (i != from && c->phase == SERVER_IN_RACE && c->race_id == s->race.id &&
            !join_waiting_gates(s, c, record[0]))
            queue_gates(s, i, record, 1);
    }
}

void server_send_gate_history(server_state *s, int slot)
{
    uint32_t records[GATES_PER_MESSAGE][3];
    int count = 0;
    for (int i = 0; i < SERVER_SLOTS; i++) {
        const server_client *o = &s->clients[i];
        if (i == slot || !server_racer(s, i))
            continue;
        for (int g = 0; g < o->gates_passed && g < SERVER_GATES; g++) {
            if (o->gate_ticks[g] < 0)
                continue;
            records[count][0] = (uint32_t)i;
            records[count][1] = (uint32_t)g;
            records[count][2] = (uint32_t)o->gate_ticks[g];
            if (++count == GATES_PER_MESSAGE) {
                queue_gates(s, slot, records, count);
                count = 0;
            }
        }
    }
    if (count > 0)
        queue_gates(s, slot, records, count);
}

void server_send_commands(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    const server_config *cfg = s->cfg;
    if (c->commands_sent)
        return;
    c->commands_sent = 1;
    char text[64];
    if (cfg->no_arcade)
        server_queue_reliable(s, slot, NET_REL_COMMAND, "no_arcade", 9);
    if (cfg->send_bias) {
        int n = snprintf(text, sizeof text, "off_course_bias %g", cfg->off_course_bias);
        server_queue_reliable(s, slot, NET_REL_COMMAND, text, n);
    }
    if (cfg->send_scale) {
        int n = snprintf(text, sizeof text, "off_course_scale %g", cfg->off_course_scale);
        server_queue_reliable(s, slot, NET_REL_COMMAND, text, n);
    }
}

// A new rider info is kept for every later set-up; before the drop the
// race is set up again at once, so the others see it at the gate.
static void take_rider_info(server_state *s, int slot, const uint8_t *p, int n)
{
    server_client *c = &s->clients[slot];
    pkt_reader r;
    pkt_read_begin(&r, p, n, 14);
    pkt_get_text(&r, c->info, sizeof c->info);
    const char *name = strrchr(c->info, '\n');
    char shown[128];
    printable(name ? name + 1 : "?", shown, sizeof shown);
    printf("Slot %d rider info now %s\n", slot, shown);
    if (server_racer(s, slot) && !server_race_dropped(s) && !s->race.done)
        server_announce_again(s, "a rider changed his rider info before the drop");
}

void server_reliable_in(server_state *s, int slot, const uint8_t *p, int n)
{
    switch (p[13]) {
    case NET_REL_CHAT: relay_chat(s, slot, p, n); break;
    case NET_REL_RIDER_INFO: take_rider_info(s, slot, p, n); break;
    case NET_REL_GATE:
        // [14..17] race id, [18..21] gate index, [22..25] tick
        if (n == 26 && pkt_u32_at(p + 14) == s->race.id) {
            int gate = (int)pkt_u32_at(p + 18), tick = (int)pkt_u32_at(p + 22);
            if (server_take_gate(s, slot, gate, tick))
                server_relay_gate(s, slot, gate, tick);
        }
        break;
    }
}
