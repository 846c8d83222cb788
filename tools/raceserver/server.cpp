// Race server loop: the socket, the clocks, timeouts and resends.
#include "tools/raceserver/server.h"

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stop_asked;

void server_request_stop(void) { stop_asked = 1; }

static double now_seconds(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

static void send_bytes(server_state *s, const net_address *to, const uint8_t *bytes, int length)
{
    if (udp_send(s->sock, bytes, length, to) < 0 && udp_last_error)
        server_note(s, SERVER_NOTE_SEND, nullptr, "sendto error (%.100s)\n", udp_last_error);
}

// Every datagram passes the same check the client applies before it goes.
void server_send(server_state *s, const net_address *to, const pkt_writer *w)
{
    if (pkt_write_ok(w) && net_packet_check(w->bytes, w->length, 0))
        send_bytes(s, to, w->bytes, w->length);
}

void server_send_unverified(server_state *s, const net_address *to, const pkt_writer *w,
                            int request_length)
{
    if (w->length <= request_length)
        server_send(s, to, w);
}

void server_send_message(server_state *s, const net_address *to, const char *text)
{
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_MESSAGE);
    pkt_put_text(&w, text);
    server_send(s, to, &w);
}

void server_drop(server_state *s, int slot, const char *reason, int tell)
{
    server_client *c = &s->clients[slot];
    if (tell) {
        char text[128];
        snprintf(text, sizeof text, "%s\n", reason);
        server_send_message(s, &c->addr, text);
    }
    printf("Slot %d dropped: %s\n", slot, reason);
    c->phase = SERVER_FREE;
}

// A slot that sent no client info is given up soon and quietly (its
// hello may have been forged); a client silent for long is dropped. One
// silent for a while is asked for an acknowledgment first: a watcher in
// warm-up sends nothing of his own, and the game acknowledges every
// reliable message and ignores a command it does not know.
static void check_silent_clients(server_state *s)
{
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        uint32_t silent = s->tick - c->last_heard;
        if (c->phase == SERVER_JOINED && s->tick - c->joined_tick > SERVER_JOIN_TIMEOUT_TICKS) {
            server_note(s, SERVER_NOTE_NO_INFO, &c->addr, "Slot %d given up: no client info\n", i);
            c->phase = SERVER_FREE;
        } else if (c->phase != SERVER_FREE && silent > SERVER_TIMEOUT_TICKS) {
            server_drop(s, i, "Connection timed out", 1);
        } else if (c->phase == SERVER_IN_RACE && silent > SERVER_PROBE_TICKS &&
                   c->channel.queue_count == 0) {
            server_queue_reliable(s, i, NET_REL_COMMAND, "keepalive", 9);
        }
    }
}

// One server tick: the race clock, then per client its states every 4th
// race tick and the head of its reliable queue when due.
static void per_tick(server_state *s, double now)
{
    s->tick++;
    server_notes_flush(s, 0);
    check_silent_clients(s);
    server_race_tick(s, now);
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (c->phase == SERVER_FREE)
            continue;
        if (c->phase == SERVER_IN_RACE && c->race_id != s->race.id)
            server_walk_forward(s, i);
        else if (c->phase == SERVER_IN_RACE && s->race.tick % 4 == 0)
            server_send_states(s, i);
        const net_reliable_msg *m = net_reliable_due(&c->channel, now);
        if (m)
            send_bytes(s, &c->addr, m->bytes, m->length);
    }
}

static int any_client(const server_state *s)
{
    for (const server_client &c : s->clients)
        if (c.phase != SERVER_FREE)
            return 1;
    return 0;
}

static void receive_all(server_state *s)
{
    uint8_t p[NET_MAX_TEXT];
    net_address from;
    int n;
    while ((n = udp_recv(s->sock, p, sizeof p, &from)) >= 0) {
        if (!net_packet_check(p, n, 1))
            continue;
        if (p[0] == NET_HELLO) {
            server_hello(s, p, &from);
            continue;
        }
        int slot = (int)pkt_u32_at(p + 1);
        server_client *c = slot < SERVER_SLOTS ? &s->clients[slot] : nullptr;
        // Known slot, its nonce and its address, or the datagram is not its.
        if (!c || c->phase == SERVER_FREE || pkt_u32_at(p + 5) != c->nonce ||
            !udp_same_address(&c->addr, &from)) {
            if (p[0] == NET_DISCONNECT)
                server_stray_disconnect(s, &from, n);
            continue;
        }
        c->last_heard = s->tick;
        server_client_packet(s, slot, p, n);
    }
}

// Every client is told the server is going away; a slot that never sent
// its client info may be a forged hello's and is not sent the longer text.
static void farewell(server_state *s)
{
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (s->clients[i].phase != SERVER_FREE)
            server_drop(s, i, "Server shutting down", s->clients[i].phase != SERVER_JOINED);
    server_notes_flush(s, 1);
    printf("Stopped after %d race%s, %lld states relayed\n", s->race.number,
           s->race.number == 1 ? "" : "s", s->states_relayed);
}

int server_run(const server_config *cfg)
{
    static server_state s;
    memset(&s, 0, sizeof s);
    s.cfg = cfg;
    s.seed = (uint32_t)(now_seconds() * 1000.0);
    s.sock = udp_open_bound(cfg->bind_host, cfg->port);
    if (s.sock < 0) {
        fprintf(stderr, "Can't create socket (%s)\n", udp_last_error ? udp_last_error : "address");
        return 0;
    }
    char length[64];
    if (cfg->length_ticks > 0)
        snprintf(length, sizeof length, "%d minutes + %d laps", cfg->length_ticks / (128 * 60),
                 cfg->laps);
    else
        snprintf(length, sizeof length, "%d laps", cfg->laps);
    printf("Listening on port %d, track %s, %s\n", udp_local_port(s.sock), cfg->track, length);
    fflush(stdout);
    double start = now_seconds(), last_client = start;
    while (!stop_asked) {
        pollfd pfd = {s.sock, POLLIN, 0};
        poll(&pfd, 1, 2);
        receive_all(&s);
        double now = now_seconds();
        uint32_t due = (uint32_t)((now - start) * 128.0);
        while (s.tick < due)
            per_tick(&s, now);
        fflush(stdout);
        if (any_client(&s))
            last_client = now;
        else if (cfg->exit_after > 0 && now - last_client > cfg->exit_after)
            break;
    }
    farewell(&s);
    fflush(stdout);
    udp_close(s.sock);
    return 1;
}
