// The reliable channel's messages: chat relayed to everyone, gate times
// to everyone else in the race, rider-info updates, the server commands.
#include "tools/raceserver/server.h"

#include <stdio.h>
#include <string.h>

enum {
    // Gate records that fit one message: head (14) + race id + count, 12 each.
    GATES_PER_MESSAGE = (NET_RELIABLE_BYTES - 14 - 8) / NET_GATE_RECORD,
};

void server_queue_reliable(server_client *c, int subtype, const void *payload, int length)
{
    uint8_t b[NET_RELIABLE_BYTES];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_RELIABLE);
    pkt_put_u32(&w, 0); // the channel stamps the sequence
    pkt_put_u8(&w, subtype);
    pkt_put_bytes(&w, payload, length);
    if (pkt_write_ok(&w) && !net_reliable_append(&c->channel, b, w.length, 1))
        printf("Reliable message to a client dropped: its queue is full\n");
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

static void relay_chat(server_state *s, int from, const uint8_t *p, int n)
{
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
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (s->clients[i].phase >= SERVER_SETUP)
            server_queue_reliable(&s->clients[i], NET_REL_CHAT, line, len);
}

// A message of count gate records {slot, gate, tick}.
static void queue_gates(server_state *s, server_client *to, const uint32_t (*records)[3], int count)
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
        server_queue_reliable(to, NET_REL_GATE, b, w.length);
}

void server_relay_gate(server_state *s, int from, int gate, int tick)
{
    const uint32_t record[1][3] = {{(uint32_t)from, (uint32_t)gate, (uint32_t)tick}};
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (i != from && c->phase == SERVER_IN_RACE && c->race_id == s->race.id)
            queue_gates(s, c, record, 1);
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
                queue_gates(s, &s->clients[slot], records, count);
                count = 0;
            }
        }
    }
    if (count > 0)
        queue_gates(s, &s->clients[slot], records, count);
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
        server_queue_reliable(c, NET_REL_COMMAND, "no_arcade", 9);
    if (cfg->send_bias) {
        int n = snprintf(text, sizeof text, "off_course_bias %g", cfg->off_course_bias);
        server_queue_reliable(c, NET_REL_COMMAND, text, n);
    }
    if (cfg->send_scale) {
        int n = snprintf(text, sizeof text, "off_course_scale %g", cfg->off_course_scale);
        server_queue_reliable(c, NET_REL_COMMAND, text, n);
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
        if (n == 26 && pkt_u32_at(p + 14) == s->race.id && server_racer(s, slot)) {
            int gate = (int)pkt_u32_at(p + 18), tick = (int)pkt_u32_at(p + 22);
            server_record_gate(s, slot, gate, tick);
            server_relay_gate(s, slot, gate, tick);
        }
        break;
    }
}
