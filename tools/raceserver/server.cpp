// Race server: one socket, up to 64 clients, the authoritative tick clock.
#include "tools/raceserver/server.h"

#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "net/packet.h"

struct server_state {
    const server_config *cfg;
    int sock;
    server_client clients[SERVER_SLOTS];
    uint32_t race_id;
    uint32_t tick;
    uint32_t seed;
};

static double now_seconds(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

static uint32_t next_nonce(server_state *s)
{
    s->seed = s->seed * 1664525u + 1013904223u;
    return s->seed ^ (uint32_t)(now_seconds() * 1000000.0);
}

// Every datagram passes the same check the client applies before it goes.
static void send_to(server_state *s, const net_address *to, const pkt_writer *w)
{
    if (!pkt_write_ok(w) || !net_packet_check(w->bytes, w->length, 0))
        return;
    if (udp_send(s->sock, w->bytes, w->length, to) < 0 && udp_last_error)
        fprintf(stderr, "sendto error (%.100s)\n", udp_last_error);
}

static void send_bare(server_state *s, const net_address *to, int type)
{
    uint8_t b[8];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, type);
    send_to(s, to, &w);
}

static void send_message(server_state *s, const net_address *to, const char *text)
{
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_MESSAGE);
    pkt_put_text(&w, text);
    send_to(s, to, &w);
}

static void queue_reliable(server_client *c, int subtype, const void *payload, int length)
{
    uint8_t b[NET_RELIABLE_BYTES];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_RELIABLE);
    pkt_put_u32(&w, 0);
    pkt_put_u8(&w, subtype);
    pkt_put_bytes(&w, payload, length);
    if (pkt_write_ok(&w))
        net_reliable_append(&c->channel, b, w.length, 1);
}

static void send_track(server_state *s, server_client *c)
{
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_TRACK);
    pkt_put_u32(&w, s->race_id);
    pkt_put_u32(&w, 0);
    pkt_put_u32(&w, (uint32_t)s->cfg->laps);
    pkt_put_u32(&w, s->tick + 128 * 5);
    pkt_put_bytes(&w, s->cfg->digest, 20);
    pkt_put_text(&w, s->cfg->track);
    send_to(s, &c->addr, &w);
}

// After the rider info up to slot `after`: the next other rider's, or the
// race set-up once every rider went out.
static void send_next_rider(server_state *s, int slot, uint32_t after)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    for (int n = after == NET_NO_SLOT ? 0 : (int)after + 1; n < SERVER_SLOTS; n++) {
        server_client *o = &s->clients[n];
        if (n == slot || !o->active || o->phase < 1)
            continue;
        pkt_write_begin(&w, b, sizeof b, NET_RIDER_INFO);
        pkt_put_u32(&w, s->race_id);
        pkt_put_u32(&w, (uint32_t)n);
        pkt_put_text(&w, o->info);
        send_to(s, &c->addr, &w);
        return;
    }
    pkt_write_begin(&w, b, sizeof b, NET_RACE_SETUP);
    pkt_put_u32(&w, s->race_id);
    pkt_put_u32(&w, (uint32_t)slot);
    pkt_put_text(&w, c->info);
    send_to(s, &c->addr, &w);
    c->phase = c->phase < 2 ? 2 : c->phase;
}

static void on_hello(server_state *s, const uint8_t *p, const net_address *from)
{
    int slot = -1;
    for (int i = 0; i < SERVER_SLOTS && slot < 0; i++)
        if (s->clients[i].active && udp_same_address(&s->clients[i].addr, from))
            slot = i;
    if (pkt_u32_at(p + 9) != NET_CLIENT_PROTOCOL) {
        send_message(s, from, "Client version does not match server version\n");
        return;
    }
    for (int i = 0; i < SERVER_SLOTS && slot < 0; i++)
        if (!s->clients[i].active) {
            slot = i;
            server_client *c = &s->clients[i];
            memset(c, 0, sizeof *c);
            c->active = 1;
            c->addr = *from;
            c->nonce = next_nonce(s);
            net_reliable_reset(&c->channel);
            printf("Slot %d taken\n", i);
        }
    if (slot < 0) {
        send_bare(s, from, NET_FULL);
        return;
    }
    s->clients[slot].last_heard = s->tick;
    uint8_t b[16];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_ACCEPT);
    pkt_put_u32(&w, (uint32_t)slot);
    pkt_put_u32(&w, s->clients[slot].nonce);
    pkt_put_u32(&w, NET_SERVER_PROTOCOL);
    send_to(s, from, &w);
}

static void drop_client(server_state *s, int slot, const char *reason)
{
    printf("Slot %d dropped: %s\n", slot, reason);
    s->clients[slot].active = 0;
}

static void on_client_info(server_state *s, int slot, const uint8_t *p, int n)
{
    server_client *c = &s->clients[slot];
    if (pkt_u32_at(p + 9) != net_password_proof(s->cfg->password, c->nonce)) {
        send_message(s, &c->addr, "Wrong password\n");
        drop_client(s, slot, "wrong password");
        return;
    }
    pkt_reader r;
    pkt_read_begin(&r, p, n, 41);
    pkt_get_text(&r, c->info, sizeof c->info);
    if (c->phase < 1)
        c->phase = 1;
    send_track(s, c);
}

static void relay_chat(server_state *s, int from, const uint8_t *p, int n)
{
    char text[NET_RELIABLE_BYTES], line[NET_RELIABLE_BYTES];
    pkt_reader r;
    pkt_read_begin(&r, p, n, 14);
    pkt_get_text(&r, text, 400);
    const char *name = strrchr(s->clients[from].info, '\n');
    int len = snprintf(line, sizeof line, "%s: %s", name ? name + 1 : "?", text);
    if (len < 0)
        return;
    if (len >= (int)sizeof line - 20)
        len = (int)sizeof line - 20;
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (s->clients[i].active && s->clients[i].phase >= 1)
            queue_reliable(&s->clients[i], NET_REL_CHAT, line, len);
}

static void relay_gate(server_state *s, int from, const uint8_t *p, int n)
{
    if (n != 26 || pkt_u32_at(p + 14) != s->race_id)
        return;
    uint8_t rec[20];
    pkt_writer w;
    w.bytes = rec, w.capacity = sizeof rec, w.length = 0, w.overflow = 0;
    pkt_put_u32(&w, s->race_id);
    pkt_put_u32(&w, 1);
    pkt_put_u32(&w, (uint32_t)from);
    pkt_put_bytes(&w, p + 18, 8);
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (i != from && s->clients[i].active && s->clients[i].phase == 3)
            queue_reliable(&s->clients[i], NET_REL_GATE, rec, w.length);
}

struct reliable_ctx {
    server_state *s;
    int slot;
};

static void handle_reliable(void *ctx, const uint8_t *p, int n)
{
    reliable_ctx *rc = (reliable_ctx *)ctx;
    server_client *c = &rc->s->clients[rc->slot];
    pkt_reader r;
    switch (p[13]) {
    case NET_REL_CHAT: relay_chat(rc->s, rc->slot, p, n); break;
    case NET_REL_GATE: relay_gate(rc->s, rc->slot, p, n); break;
    case NET_REL_RIDER_INFO:
        pkt_read_begin(&r, p, n, 14);
        pkt_get_text(&r, c->info, sizeof c->info);
        break;
    }
}

static void on_reliable(server_state *s, int slot, const uint8_t *p, int n)
{
    reliable_ctx ctx = {s, slot};
    uint32_t q = pkt_u32_at(p + 9);
    if (!net_reliable_receive(&s->clients[slot].channel, q, p, n, handle_reliable, &ctx))
        return;
    uint8_t b[8];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_ACK);
    pkt_put_u32(&w, q);
    send_to(s, &s->clients[slot].addr, &w);
}

static void new_race(server_state *s)
{
    s->race_id++;
    printf("Race %u\n", s->race_id);
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (!c->active || c->phase < 1)
            continue;
        c->phase = 1;
        c->has_state = 0;
        c->relayed = 0;
        uint8_t b[8];
        pkt_writer w;
        pkt_write_begin(&w, b, sizeof b, NET_NEW_RACE);
        pkt_put_u32(&w, s->race_id);
        send_to(s, &c->addr, &w);
    }
}

static void on_ready(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    if (c->phase == 3)
        return;
    c->phase = 3;
    printf("Slot %d racing\n", slot);
    if (s->cfg->no_arcade)
        queue_reliable(c, NET_REL_COMMAND, "no_arcade", 9);
}

static void on_state(server_state *s, int slot, const uint8_t *p)
{
    server_client *c = &s->clients[slot];
    if (pkt_u32_at(p + 9) != s->race_id)
        return;
    on_ready(s, slot);
    uint32_t seen = pkt_u32_at(p + 13);
    c->ping = seen && seen <= s->tick ? (int)(s->tick - seen) : 0;
    c->state_tick = pkt_u32_at(p + 17);
    c->echo = c->state_tick;
    memcpy(c->state, p + 21, 39);
    if (!c->has_state)
        printf("Slot %d first state at tick %u\n", slot, c->state_tick);
    c->has_state = 1;
}

static void dispatch(server_state *s, const uint8_t *p, int n, const net_address *from)
{
    if (p[0] == NET_HELLO) {
        on_hello(s, p, from);
        return;
    }
    int slot = (int)pkt_u32_at(p + 1);
    server_client *c = slot < SERVER_SLOTS ? &s->clients[slot] : nullptr;
    // Known slot, its nonce and its address, or the datagram is not its.
    if (!c || !c->active || pkt_u32_at(p + 5) != c->nonce || !udp_same_address(&c->addr, from))
        return;
    c->last_heard = s->tick;
    uint32_t race = pkt_u32_at(p + 9);
    switch (p[0]) {
    case NET_CLIENT_INFO: on_client_info(s, slot, p, n); break;
    case NET_TRACK_ACK:
        if (race == s->race_id) send_next_rider(s, slot, NET_NO_SLOT);
        break;
    case NET_BIKE_ACK:
        if (race == s->race_id) send_next_rider(s, slot, pkt_u32_at(p + 13));
        break;
    case NET_READY:
        if (race == s->race_id) on_ready(s, slot);
        break;
    case NET_STATE: on_state(s, slot, p); break;
    case NET_RESTART: new_race(s); break;
    case NET_NEW_RACE_ACK:
        if (race == s->race_id) send_track(s, c);
        break;
    case NET_DISCONNECT:
        send_bare(s, &c->addr, NET_DISCONNECTED);
        drop_client(s, slot, "disconnected");
        break;
    case NET_RELIABLE: on_reliable(s, slot, p, n); break;
    case NET_ACK: net_reliable_acked(&c->channel, race); break;
    }
}

// Every 4th tick: each racing client gets the others' states (or a time
// sync when there are none).
static void send_states(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_STATES);
    pkt_put_u32(&w, s->race_id);
    pkt_put_u32(&w, s->tick);
    pkt_put_u32(&w, c->echo);
    pkt_put_u32(&w, 0);
    int count = 0;
    for (int i = 0; i < SERVER_SLOTS && count < NET_MAX_RECORDS; i++) {
        server_client *o = &s->clients[i];
        if (i == slot || !o->active || o->phase != 3 || !o->has_state)
            continue;
        pkt_put_u32(&w, (uint32_t)i | (uint32_t)o->ping << 6);
        pkt_put_u32(&w, o->state_tick);
        pkt_put_bytes(&w, o->state, 39);
        count++;
    }
    if (count == 0) {
        pkt_write_begin(&w, b, sizeof b, NET_TIME_SYNC);
        pkt_put_u32(&w, s->race_id);
        pkt_put_u32(&w, s->tick);
        pkt_put_u32(&w, c->echo);
    } else {
        b[13] = (uint8_t)count;
        if (!c->relayed)
            printf("Slot %d receives the states of %d other rider%s\n", slot, count, count == 1 ? "" : "s");
        c->relayed = 1;
    }
    send_to(s, &c->addr, &w);
}

static void per_tick(server_state *s, double now)
{
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (!c->active)
            continue;
        if (s->tick - c->last_heard > SERVER_TIMEOUT_TICKS) {
            send_message(s, &c->addr, "Connection timed out\n");
            drop_client(s, i, "timed out");
            continue;
        }
        if (c->phase >= 2 && s->tick % 4 == 0)
            send_states(s, i);
        const net_reliable_msg *m = net_reliable_due(&c->channel, now);
        if (m && udp_send(s->sock, m->bytes, m->length, &c->addr) < 0 && udp_last_error)
            fprintf(stderr, "sendto error (%.100s)\n", udp_last_error);
    }
}

static int any_client(const server_state *s)
{
    for (const server_client &c : s->clients)
        if (c.active)
            return 1;
    return 0;
}

int server_run(const server_config *cfg)
{
    static server_state s;
    memset(&s, 0, sizeof s);
    s.cfg = cfg;
    s.race_id = 1;
    s.tick = 1;
    s.seed = (uint32_t)(now_seconds() * 1000.0);
    s.sock = udp_open_bound(cfg->bind_host, cfg->port);
    if (s.sock < 0) {
        fprintf(stderr, "Can't create socket (%s)\n", udp_last_error ? udp_last_error : "address");
        return 0;
    }
    printf("Listening on port %d, track %s, %d laps\n", udp_local_port(s.sock), cfg->track, cfg->laps);
    fflush(stdout);
    double start = now_seconds(), last_client = start;
    for (;;) {
        pollfd pfd = {s.sock, POLLIN, 0};
        poll(&pfd, 1, 2);
        uint8_t p[NET_MAX_TEXT];
        net_address from;
        int n;
        while ((n = udp_recv(s.sock, p, sizeof p, &from)) >= 0)
            if (net_packet_check(p, n, 1))
                dispatch(&s, p, n, &from);
        double now = now_seconds();
        uint32_t due = 1 + (uint32_t)((now - start) * 128.0);
        while (s.tick < due) {
            s.tick++;
            per_tick(&s, now);
        }
        fflush(stdout);
        if (any_client(&s))
            last_client = now;
        else if (cfg->exit_after > 0 && now - last_client > cfg->exit_after)
            break;
    }
    udp_close(s.sock);
    return 1;
}
