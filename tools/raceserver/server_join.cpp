// Joining and the handshake of each race id: hello, client info, track,
// rider infos, race set-up, ready, new races and leaving.
#include "tools/raceserver/server.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static uint32_t next_nonce(server_state *s)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    s->seed = s->seed * 1664525u + 1013904223u;
    return s->seed ^ (uint32_t)t.tv_nsec;
}

static void send_bare(server_state *s, const net_address *to, int type, int request_length)
{
    uint8_t b[8];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, type);
    server_send_unverified(s, to, &w, request_length);
}

// The accept is the hello's own size: no larger than what the peer sent.
static void send_accept(server_state *s, int slot)
{
    uint8_t b[16];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_ACCEPT);
    pkt_put_u32(&w, (uint32_t)slot);
    pkt_put_u32(&w, s->clients[slot].nonce);
    pkt_put_u32(&w, NET_SERVER_PROTOCOL);
    server_send_unverified(s, &s->clients[slot].addr, &w, NET_HELLO_SIZE);
}

static void take_slot(server_state *s, int i, const net_address *from)
{
    server_client *c = &s->clients[i];
    memset(c, 0, sizeof *c);
    c->phase = SERVER_JOINED;
    c->addr = *from;
    c->nonce = next_nonce(s);
    c->gate = TRACK_NO_SLOT;
    c->joined_tick = c->last_heard = s->tick;
    c->last_gate_tick = -1;
    net_reliable_reset(&c->channel);
    server_note(s, SERVER_NOTE_TAKEN, from, "Slot %d taken by %s:%d\n", i,
                inet_ntoa(from->addr.sin_addr), ntohs(from->addr.sin_port));
    send_accept(s, i);
}

// Nothing a peer without a slot is sent is larger than its hello: the
// version message is cut to fit.
void server_hello(server_state *s, const uint8_t *p, const net_address *from)
{
    if (pkt_u32_at(p + 9) != NET_CLIENT_PROTOCOL) {
        uint8_t b[NET_HELLO_SIZE];
        pkt_writer w;
        pkt_write_begin(&w, b, sizeof b, NET_MESSAGE);
        pkt_put_text(&w, "Bad version\n");
        server_send_unverified(s, from, &w, NET_HELLO_SIZE);
        server_note(s, SERVER_NOTE_PROTOCOL, from, "Hello refused: protocol %u\n",
                    pkt_u32_at(p + 9));
        return;
    }
    // A repeated hello (the accept was lost) gets the same slot again.
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (s->clients[i].phase != SERVER_FREE && udp_same_address(&s->clients[i].addr, from)) {
            s->clients[i].last_heard = s->tick;
            send_accept(s, i);
            return;
        }
    int free_slot = -1;
    for (int i = SERVER_SLOTS - 1; i >= 0; i--)
        if (s->clients[i].phase == SERVER_FREE)
            free_slot = i;
    int held = server_address_slots(s, from);
    if (free_slot >= 0 && held < s->cfg->slots_per_address) {
        take_slot(s, free_slot, from);
        return;
    }
    if (free_slot < 0)
        server_note(s, SERVER_NOTE_FULL, from, "Hello refused: server full (%d slots)\n",
                    SERVER_SLOTS);
    else
        server_note(s, SERVER_NOTE_ADDRESS, from, "Hello refused: %s holds %d slots\n",
                    inet_ntoa(from->addr.sin_addr), held);
    send_bare(s, from, NET_FULL, NET_HELLO_SIZE);
}

void server_stray_disconnect(server_state *s, const net_address *from, int length)
{
    send_bare(s, from, NET_DISCONNECTED, length);
}

// The rider's name: the last line of his rider-info text.
static const char *rider_name(const server_client *c)
{
    const char *name = strrchr(c->info, '\n');
    return name ? name + 1 : "?";
}

static void send_track(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_TRACK);
    pkt_put_u32(&w, c->race_id);
    pkt_put_u32(&w, (uint32_t)s->cfg->length_ticks);
    pkt_put_u32(&w, (uint32_t)s->cfg->laps);
    pkt_put_u32(&w, s->race.gate_drop);
    pkt_put_bytes(&w, s->cfg->digest, 20);
    pkt_put_text(&w, s->cfg->track);
    server_send(s, &c->addr, &w);
}

static void send_race_setup(server_state *s, int slot, uint32_t race_id, int gate)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_RACE_SETUP);
    pkt_put_u32(&w, race_id);
    pkt_put_u32(&w, (uint32_t)gate);
    pkt_put_text(&w, c->info);
    server_send(s, &c->addr, &w);
}

// Whose rider info a client is told: every other rider with a gate in
// the current race.
static int told_of(const server_state *s, int slot, int other)
{
    return other != slot && server_racer(s, other);
}

// After the rider info up to slot after (TRACK_NO_SLOT: none yet), the next
// one, or the race set-up once every rider went out. A client behind the
// current race id is set up in warm-up, so it reaches ready and can be
// told of the new race.
static void send_next_rider(server_state *s, int slot, uint32_t race_id, uint32_t after)
{
    server_client *c = &s->clients[slot];
    if (race_id != s->race.id) {
        send_race_setup(s, slot, race_id, TRACK_NO_SLOT);
        return;
    }
    for (int n = after == TRACK_NO_SLOT ? 0 : (int)after + 1; n < SERVER_SLOTS; n++) {
        if (!told_of(s, slot, n))
            continue;
        uint8_t b[NET_MAX_TEXT];
        pkt_writer w;
        pkt_write_begin(&w, b, sizeof b, NET_RIDER_INFO);
        pkt_put_u32(&w, race_id);
        pkt_put_u32(&w, (uint32_t)n);
        pkt_put_text(&w, s->clients[n].info);
        server_send(s, &c->addr, &w);
        return;
    }
    send_race_setup(s, slot, race_id, c->gate);
}

// A newcomer with nobody racing starts a race of his own; before the drop
// he takes a gate and every rider sets the race up again to know him;
// after it he watches until the next race.
static void enter_race(server_state *s, int slot)
{
    int racers = 0;
    for (int i = 0; i < SERVER_SLOTS; i++)
        racers += server_racer(s, i);
    if (!s->race.running || racers == 0) {
        server_new_race(s, "the first rider came");
        return;
    }
    s->clients[slot].gate = server_gate_for_newcomer(s);
    if (s->clients[slot].gate < TRACK_NO_SLOT)
        server_announce_again(s, "a rider joined before the drop");
    else
        printf("Slot %d watches in warm-up until the next race\n", slot);
}

// 1 when the client info holds the password's proof. Guesses are
// limited per address; a wrong one drops the client with the reason.
static int password_ok(server_state *s, int slot, const uint8_t *p)
{
    server_client *c = &s->clients[slot];
    if (!s->cfg->password)
        return 1;
    if (!server_password_may_try(s, &c->addr)) {
        server_note(s, SERVER_NOTE_PASSWORD, &c->addr,
                    "Slot %d refused: too many wrong passwords\n", slot);
        server_send_message(s, &c->addr, "Too many wrong passwords - try again later\n");
        c->phase = SERVER_FREE;
        return 0;
    }
    if (pkt_u32_at(p + 9) == net_password_proof(s->cfg->password, c->nonce))
        return 1;
    server_password_wrong(s, &c->addr);
    server_note(s, SERVER_NOTE_PASSWORD, &c->addr, "Slot %d refused: wrong password\n", slot);
    server_send_message(s, &c->addr, "Wrong password\n");
    c->phase = SERVER_FREE;
    return 0;
}

static void on_client_info(server_state *s, int slot, const uint8_t *p, int n)
{
    server_client *c = &s->clients[slot];
    if (c->phase == SERVER_JOINED && !password_ok(s, slot, p))
        return;
    pkt_reader r;
    pkt_read_begin(&r, p, n, 41);
    pkt_get_text(&r, c->info, sizeof c->info);
    if (c->phase == SERVER_JOINED) {
        c->phase = SERVER_SETUP;
        printf("Slot %d joined as %s\n", slot, rider_name(c));
        enter_race(s, slot);
        c->race_id = s->race.id;
    }
    send_track(s, slot);
}

static void on_ready(server_state *s, int slot, uint32_t race_id)
{
    server_client *c = &s->clients[slot];
    if (race_id != s->race.id) {
        server_walk_forward(s, slot);
        return;
    }
    if (c->phase == SERVER_IN_RACE)
        return;
    c->phase = SERVER_IN_RACE;
    c->race_id = race_id;
    memset(c->sent_tick, 0, sizeof c->sent_tick);
    if (c->gate < TRACK_NO_SLOT)
        printf("Slot %d racing from gate %d\n", slot, c->gate);
    else
        printf("Slot %d in warm-up\n", slot);
    server_send_commands(s, slot);
    server_send_gate_history(s, slot);
}

void server_walk_forward(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    if (s->tick - c->new_race_sent < SERVER_NEW_RACE_PERIOD && c->new_race_sent)
        return;
    c->new_race_sent = s->tick;
    uint8_t b[8];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_NEW_RACE);
    pkt_put_u32(&w, s->race.id);
    server_send(s, &c->addr, &w);
}

// The client asks for the race named by its new-race acknowledgment: the
// current one gets the track, an older one is set up to be walked on.
static void on_new_race_ack(server_state *s, int slot, uint32_t race_id)
{
    server_client *c = &s->clients[slot];
    c->phase = SERVER_SETUP;
    if (race_id == s->race.id) {
        c->race_id = race_id;
        send_track(s, slot);
        return;
    }
    uint32_t keep = c->race_id;
    c->race_id = race_id;
    send_track(s, slot);
    c->race_id = keep;
}

static void on_reliable(server_state *s, int slot, const uint8_t *p, int n)
{
    struct ctx_t {
        server_state *s;
        int slot;
    } ctx = {s, slot};
    auto handle = [](void *x, const uint8_t *bytes, int length) {
        ctx_t *c = (ctx_t *)x;
        server_reliable_in(c->s, c->slot, bytes, length);
    };
    uint32_t q = pkt_u32_at(p + 9);
    if (!net_reliable_receive(&s->clients[slot].channel, q, p, n, handle, &ctx))
        return;
    if (s->clients[slot].phase == SERVER_FREE)
        return; // the message dropped the client
    uint8_t b[8];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_ACK);
    pkt_put_u32(&w, q);
    server_send(s, &s->clients[slot].addr, &w);
}

// Why a restart request is refused, or null: only a racer may ask, and
// once in a while.
static const char *restart_refusal(const server_state *s, int slot)
{
    const server_client *c = &s->clients[slot];
    if (!server_racer(s, slot))
        return "only racers may ask for a restart";
    if (c->restart_tick && s->tick - c->restart_tick < SERVER_RESTART_TICKS)
        return "one restart request every 30 s";
    return nullptr;
}

static void on_restart(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    const char *why = restart_refusal(s, slot);
    if (!why) {
        c->restart_tick = s->tick ? s->tick : 1;
        printf("Slot %d asks for a restart\n", slot);
        server_new_race(s, "a restart was asked for");
        return;
    }
    server_note(s, SERVER_NOTE_RESTART, &c->addr, "Slot %d restart refused: %s\n", slot, why);
    if (c->refusal_told && s->tick - c->refusal_told < SERVER_NOTE_TICKS)
        return;
    c->refusal_told = s->tick ? s->tick : 1;
    char line[96];
    snprintf(line, sizeof line, "Restart refused: %s", why);
    server_tell(s, slot, line);
}

void server_client_packet(server_state *s, int slot, const uint8_t *p, int n)
{
    server_client *c = &s->clients[slot];
    uint32_t race = pkt_u32_at(p + 9);
    switch (p[0]) {
    case NET_CLIENT_INFO: on_client_info(s, slot, p, n); break;
    case NET_TRACK_ACK:
        if (c->phase >= SERVER_SETUP)
            send_next_rider(s, slot, race, TRACK_NO_SLOT);
        break;
    case NET_BIKE_ACK:
        if (c->phase >= SERVER_SETUP)
            send_next_rider(s, slot, race, pkt_u32_at(p + 13));
        break;
    case NET_READY:
        if (c->phase >= SERVER_SETUP)
            on_ready(s, slot, race);
        break;
    case NET_STATE:
        if (c->phase < SERVER_SETUP)
            break;
        on_ready(s, slot, race);
        if (race == s->race.id)
            server_take_state(s, slot, p);
        break;
    case NET_RESTART:
        if (c->phase == SERVER_IN_RACE)
            on_restart(s, slot);
        break;
    case NET_NEW_RACE_ACK:
        if (c->phase >= SERVER_SETUP)
            on_new_race_ack(s, slot, race);
        break;
    case NET_DISCONNECT:
        send_bare(s, &c->addr, NET_DISCONNECTED, n);
        server_drop(s, slot, "disconnected", 0);
        break;
    case NET_RELIABLE: on_reliable(s, slot, p, n); break;
    case NET_ACK: net_reliable_acked(&c->channel, race); break;
    }
}
