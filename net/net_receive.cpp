// The client's receiving pass: every waiting datagram from the server.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "base/util_console.h"
#include "base/util_string.h"
#include "net/net_private.h"
#include "sim/bikestate.h"
#include "sim/pose_history.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

// Drains the socket once per call of net_receive and drives the client's connection state from
// what the server sends. Datagrams from the server's address that pass net_packet_readable go
// through dispatch to one handler per type. The handlers share net_conn, and each set-up step is
// accepted only in the states it may follow: accept, track, rider infos, race setup, then the
// first sync starts racing. A new race leads back to waiting for a track. Reliable messages pass
// through the channel first and reach net_handle_reliable from there.
static int own_slot_set(void) { return net_conn.own_slot < TRACK_NO_SLOT; }

// Every field is read through the checked reader, in datagram order: a
// datagram shorter than its fixed part reads zeros for every field it lacks
// (the reader's overflow), so nothing is read past its end.
static pkt_reader reader_at(const uint8_t *p, int n, int pos)
{
    pkt_reader r;
    pkt_read_begin(&r, p, n, pos);
    return r;
}

static void on_accept(const uint8_t *p, int n)
{
    // A repeated accept is ignored once the client has moved on, so it cannot change the slot or
    // nonce in mid-race.
    if (net_conn.state != NET_CONTACTING)
        return;
    pkt_reader r = reader_at(p, n, 1);
    // The slot needs no range check here: net_packet_readable has already refused values of
    // TRACK_NO_SLOT or more, and a missing field reads 0.
    net_conn.own_slot = (int)pkt_get_u32(&r);
    net_conn.server_nonce = pkt_get_u32(&r);
    net_conn.last_send = 0;
    // An accept cut off before the version reads 0 here, which does not match 5, so it ends in a
    // disconnect.
    if (pkt_get_u32(&r) == NET_SERVER_PROTOCOL) {
        net_conn.state = NET_CLIENT_INFO_SENT;
    } else {
        util_console_print("Server version does not match client version\n");
        net_begin_disconnect();
    }
    net_publish();
}

// A new race's tables: riders, history and ticks all start empty.
static void clear_race_tables(void)
{
    // This also zeroes last_tick for each slot. Without it apply_record would drop the new race's
    // records until their ticks passed those of the old race.
    net_rider_info_clear();
    net_conn.estimate = 0;
    net_conn.own_start_gate = TRACK_NO_SLOT;
    net_conn.last_rider_slot = TRACK_NO_SLOT;
    // Zero makes tick_update set the simulation's tick from the next sync.
    net_conn.last_server_tick = 0;
    net_conn.own_gates_sent = 0;
    // Until a state is sent again, set_own_ping ignores echoes, so one from the previous race
    // cannot count.
    net_conn.sent_any = 0;
    pose_history_reset();
    memset(world_state.last_state_tick, 0, sizeof world_state.last_state_tick);
}

static void on_track(const uint8_t *p, int n)
{
    int s = net_conn.state;
    if (!own_slot_set() || (s != NET_CLIENT_INFO_SENT && s != NET_NEW_RACE_WAIT))
        return;
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    // With no race yet (id 0) any id is taken. After on_new_race has stored an id, only the track
    // of that race gets through.
    if (net_conn.race_id != 0 && race_id != net_conn.race_id)
        return;
    char folder[NET_MAX_TEXT + 1];
    net_conn.race_id = race_id;
    net_conn.race_length = (int)pkt_get_u32(&r);
    net_conn.laps = (int)pkt_get_u32(&r);
    net_conn.gate_drop_tick = (int)pkt_get_u32(&r);
    pkt_get_bytes(&r, net_server_digest, 20);
    // The folder is the rest of the datagram, so it has to be read after the fixed fields.
    pkt_get_text(&r, folder, sizeof folder);
    // The folder name comes from outside: it must be a listed track that
    // stays inside the data folders.
    int listed = track_folder_ok(folder) && net_hook.track_listed && net_hook.track_listed(folder);
    net_conn.last_send = 0;
    if (!listed) {
        char line[200];
        // The cut at 150 keeps the line whole: 18 characters before the name and 2 after make at
        // most 170, so the closing newline fits in 200.
        snprintf(line, sizeof line, "Can't find track '%.150s'\n", folder);
        util_console_print(line);
        net_begin_disconnect();
        return;
    }
    // The name is kept beyond this call while folder is a local buffer, so the interned pointer is
    // stored.
    net_server_track = str_intern(folder);
    net_conn.state = NET_TRACK_ACKED;
    clear_race_tables();
    net_publish();
}

static void text_at(const uint8_t *p, int n, int from, char *out, int size)
{
    pkt_reader r = reader_at(p, n, from);
    pkt_get_text(&r, out, size);
}

// Works in place: the write position never passes the read position. Bytes 1 to 31 and 127 go,
// newlines included, so "a\nb" becomes "ab". The unsigned compare keeps bytes of 128 and up, which
// a signed char would make negative.
void net_strip_control(char *text)
{
    char *to = text;
    for (const char *from = text; *from; from++)
        if ((unsigned char)*from >= 32 && *from != 127)
            *to++ = *from;
    *to = 0;
}

static void on_rider_info(const uint8_t *p, int n)
{
    int s = net_conn.state;
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    int slot = (int)pkt_get_u32(&r);
    if (!own_slot_set() || (s != NET_TRACK_ACKED && s != NET_RIDERS) || race_id != net_conn.race_id)
        return;
    // Slots must arrive in rising order, with TRACK_NO_SLOT standing for none yet. After slot 7, a
    // repeated 7 or a late 3 is dropped and 9 is taken.
    if (net_conn.last_rider_slot != TRACK_NO_SLOT && slot <= net_conn.last_rider_slot)
        return;
    char text[NET_MAX_TEXT + 1];
    pkt_get_text(&r, text, sizeof text);
    net_parse_rider_info(slot, text);
    net_conn.last_rider_slot = slot;
    // Set after parsing, which fills only the texts. on_race_setup collects these kinds for the
    // hook.
    net_rider_info[slot].gate_kind = GATE_NETWORK;
    net_conn.state = NET_RIDERS;
    net_conn.last_send = 0;
}

static void on_race_setup(const uint8_t *p, int n)
{
    int s = net_conn.state;
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    if (!own_slot_set() || (s != NET_TRACK_ACKED && s != NET_RIDERS) || race_id != net_conn.race_id)
        return;
    // May be TRACK_NO_SLOT itself, which the readable check lets through for this field;
    // apply_record then leaves the riders unposed.
    net_conn.own_start_gate = (int)pkt_get_u32(&r);
    net_rider_info[net_conn.own_slot].gate_kind = GATE_HUMAN;
    char text[NET_MAX_TEXT + 1];
    pkt_get_text(&r, text, sizeof text);
    net_parse_rider_info(net_conn.own_slot, text);
    int kinds[TRACK_SLOTS];
    // Slots that no rider info named still hold the zero from clear_race_tables.
    for (int i = 0; i < TRACK_SLOTS; i++)
        kinds[i] = net_rider_info[i].gate_kind;
    net_publish();
    if (net_hook.race_setup)
        net_hook.race_setup(kinds, net_conn.race_length, net_conn.laps);
    net_conn.state = NET_READY_SENT;
    net_conn.last_send = 0;
    // Compared after the state is set to NET_READY_SENT, so that on a mismatch the disconnecting
    // state is the one that stays.
    if (memcmp(track_digest, net_server_digest, sizeof net_server_digest) != 0) {
        char line[200];
        snprintf(line, sizeof line,
                 "Client track modified - does not match server's track (%.100s)\n",
                 net_server_track ? net_server_track : "");
        util_console_print(line);
        net_begin_disconnect();
    }
}

// The echo names one of the own states: a tick this client sent in this
// race set-up, or it is ignored (a forged or stale echo would show as a
// ping of any size). The difference is taken in 64 bits and held within an
// int all the same.
static void set_own_ping(uint32_t echo)
{
    // Zero is also what a cut datagram reads. With states sent from tick 400 to 480, an echo of
    // 440 counts, while 442 (not a multiple of 4) and 484 do not. At simulation tick 500 the echo
    // 440 gives a ping of 60 ticks.
    if (echo == 0 || !net_conn.sent_any || echo < net_conn.first_sent_tick ||
        echo > net_conn.last_sent_tick || echo % 4 != 0)
        return;
    int64_t d = (int64_t)sim_state.tick - (int64_t)(int32_t)echo;
    net_rider_info[net_conn.own_slot].ping = d > INT32_MAX   ? INT32_MAX
                                             : d < INT32_MIN ? INT32_MIN
                                                             : (int)d;
}

// Called last by both sync handlers, after sync_allowed. The first tick of a race sets the
// simulation's clock; later ones only raise last_server_tick and the estimate, so a datagram that
// arrives out of order cannot move them back.
static void tick_update(uint32_t s)
{
    if (net_conn.last_server_tick == 0)
        sim_set_tick((int)s);
    if (s > net_conn.last_server_tick) {
        net_conn.last_server_tick = s;
        net_conn.estimate = (int)s;
    }
    // Only the first sync after race setup gets past this, so the race format is printed once per
    // race.
    if (net_conn.state != NET_READY_SENT)
        return;
    char line[64];
    if (net_conn.race_length == 0) {
        snprintf(line, sizeof line, "%d laps", net_conn.laps);
    } else {
        // The length is in ticks of 1/128 second, rounded to the nearest minute: 76800 ticks are
        // 600 seconds, shown as 10 minutes.
        int m = (int)(net_conn.race_length * (1.0 / 128.0) / 60.0 + 0.5);
        if (net_conn.laps == 0)
            snprintf(line, sizeof line, "%d minutes", m);
        else
            snprintf(line, sizeof line, "%d minutes + %d laps", m, net_conn.laps);
    }
    util_console_print(line);
    net_conn.state = NET_RACING;
}

// The race id (the first field) is read by the caller.
static int sync_allowed(uint32_t race_id)
{
    // NET_READY_SENT has to be let in as well, since it is a sync that moves the client on to
    // NET_RACING.
    int s = net_conn.state;
    return own_slot_set() && (s == NET_READY_SENT || s == NET_RACING) &&
           race_id == net_conn.race_id;
}

// One state record: the slot and ping word, the tick, the packed state.
static void apply_record(const uint8_t *rec)
{
    pkt_reader in = reader_at(rec, NET_RECORD_SIZE, 0);
    uint32_t w = pkt_get_u32(&in);
    uint32_t tick = pkt_get_u32(&in);
    uint8_t state[NET_STATE_SIZE];
    pkt_get_bytes(&in, state, NET_STATE_SIZE);
    // The low 6 bits are the slot and the rest the ping: 1285 is 20 * 64 + 5, so slot 5 with a
    // ping of 20.
    int slot = (int)(w & 63);
    rider *r = net_slot_rider(slot);
    net_rider_info_record *info = &net_rider_info[slot];
    // Ticks must rise for each slot, so a duplicate or late record changes nothing. Slots of
    // another kind, or without a rider, are left alone.
    if (world_state.slot_kinds[slot] != WORLD_KIND_REPLAY || !r || tick <= info->last_tick)
        return;
    // Unpacking gets the ticks since the slot's previous record, 4 for 1004 after 1000, so it must
    // come before last_tick is replaced. Without an own start gate the pose is not applied, but it
    // still goes into the history below.
    if (net_conn.own_start_gate < TRACK_NO_SLOT)
        bikestate_unpack(r, state, BIKESTATE_VERSION, (int)(tick - info->last_tick));
    info->ping = (int)(w >> 6);
    info->last_tick = tick;
    info->states++;
    world_set_state_tick(slot, (int)tick);
    pose_history_store(slot, state, (int)tick);
}

// Records are taken while they fit; one that is cut short ends the
// datagram, tick update and all.
static void on_states(const uint8_t *p, int n)
{
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    uint32_t s = pkt_get_u32(&r), echo = pkt_get_u32(&r);
    uint32_t count = pkt_get_u32(&r);
    if (!sync_allowed(race_id))
        return;
    // The count is not checked beforehand, but a count larger than the datagram ends at the first
    // record that does not fit. Records applied before that stay applied.
    for (uint32_t i = 0; i < count; i++) {
        uint8_t rec[NET_RECORD_SIZE];
        pkt_get_bytes(&r, rec, NET_RECORD_SIZE);
        if (!pkt_read_ok(&r)) {
            util_console_print("State packet too small");
            return;
        }
        apply_record(rec);
        // Sits inside the loop, so a packet with no records leaves the ping alone, though its tick
        // still counts.
        set_own_ping(echo);
    }
    tick_update(s);
}

// Carries the same race id, tick and echo as a states packet but no records, so the clock and ping
// can advance without any rider state.
static void on_time_sync(const uint8_t *p, int n)
{
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    uint32_t tick = pkt_get_u32(&r), echo = pkt_get_u32(&r);
    if (!sync_allowed(race_id))
        return;
    set_own_ping(echo);
    tick_update(tick);
}

// Adapts net_handle_reliable to the channel's callback; the context is unused, and on_reliable
// passes null for it.
static void reliable_handler(void *, const uint8_t *bytes, int length)
{
    net_handle_reliable(bytes, length);
}

static void on_reliable(const uint8_t *p, int n)
{
    pkt_reader r = reader_at(p, n, 1);
    uint32_t q = pkt_get_u32(&r);
    // Enough for an ack, which client_bounds fixes at 13 bytes.
    uint8_t b[16];
    pkt_writer w;
    // Decide first: a message that cannot be held is left unacknowledged so
    // the server sends it again.
    if (!net_reliable_receive(&net_conn.channel, q, p, n, reliable_handler, nullptr))
        return;
    if (net_conn.socket < 0)
        return;
    net_begin(&w, b, sizeof b, NET_ACK);
    pkt_put_u32(&w, q);
    net_send_packet(&w);
}

static void on_new_race(const uint8_t *p, int n)
{
    pkt_reader r = reader_at(p, n, 1);
    uint32_t race_id = pkt_get_u32(&r);
    if (own_slot_set() && (net_conn.state == NET_READY_SENT || net_conn.state == NET_RACING) &&
        race_id > net_conn.race_id) {
        net_conn.race_id = race_id;
        net_conn.state = NET_NEW_RACE_WAIT;
        net_conn.last_send = 0;
    }
}

static void on_ack(const uint8_t *p, int n)
{
    pkt_reader r = reader_at(p, n, 1);
    net_reliable_acked(&net_conn.channel, pkt_get_u32(&r));
}

static void dispatch(const uint8_t *p, int n)
{
    char text[NET_MAX_TEXT + 1];
    pkt_reader r = reader_at(p, n, 0);
    // A type without a case is ignored: NET_VALUE, for one, passes the readable check and does
    // nothing here.
    switch (pkt_get_u8(&r)) {
    case NET_FULL: net_show_notice(&net_conn.full_notice, "Server is full\n"); break;
    case NET_ACCEPT: on_accept(p, n); break;
    case NET_TRACK: on_track(p, n); break;
    case NET_RIDER_INFO: on_rider_info(p, n); break;
    case NET_RACE_SETUP: on_race_setup(p, n); break;
    case NET_TIME_SYNC: on_time_sync(p, n); break;
    case NET_STATES: on_states(p, n); break;
    case NET_NEW_RACE: on_new_race(p, n); break;
    case NET_DISCONNECTED:
        util_console_print("Disconnected\n");
        net_reset();
        break;
    case NET_MESSAGE:
        text_at(p, n, 1, text, sizeof text);
        util_console_print(text);
        // The text gives the server's reason, so it is printed before the client starts to leave.
        net_begin_disconnect();
        break;
    case NET_RELIABLE: on_reliable(p, n); break;
    case NET_ACK: on_ack(p, n); break;
    }
}

void net_receive(void)
{
    uint8_t packet[NET_MAX_TEXT];
    net_address from;
    // The socket is tested before every read because a handler may have reset the connection.
    while (net_conn.socket >= 0) {
        int n = net_fake_recv(net_conn.socket, packet, &from);
        if (n < 0)
            break;
        // Skipped datagrams do not touch last_heard, so traffic from other addresses cannot make a
        // silent server look alive.
        if (!udp_same_address(&from, &net_conn.server) || !net_packet_readable(packet, n))
            continue;
        net_conn.last_heard = net_clock();
        dispatch(packet, n);
    }
    // A server gone away gives an error for every datagram sent to it.
    if (net_conn.socket >= 0 && udp_last_error)
        net_show_notice(&net_conn.error_notice, udp_last_error);
}

static void on_gate_times(const uint8_t *p, int n)
{
    // Skips the type byte, the 4-byte sequence number and the subtype byte.
    pkt_reader in = reader_at(p, n, 6);
    if (pkt_get_u32(&in) != net_conn.race_id)
        return;
    uint32_t count = pkt_get_u32(&in);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t slot = pkt_get_u32(&in);
        int gate = (int)pkt_get_u32(&in), tick = (int)pkt_get_u32(&in);
        // Tested after all three fields, so a record cut in the middle is never applied with zeros
        // in it.
        if (!pkt_read_ok(&in))
            break; // the records that fit are taken
        // The slot is compared while still unsigned, so a huge value cannot turn negative and
        // pass.
        rider *r = slot < TRACK_NO_SLOT ? net_slot_rider((int)slot) : nullptr;
        // The own rider is skipped: gate times from the server are applied only to the others.
        if (!r || (int)slot == net_conn.own_slot || gate < 0 || gate > NET_GATE_MAX)
            continue;
        if (net_hook.set_gate_tick)
            net_hook.set_gate_tick(r, gate, tick);
        // A time for gate 4 moves the rider on to gate 5.
        if (net_hook.reset_to_gate)
            net_hook.reset_to_gate(r, gate + 1);
    }
    // Runs once for the whole message, also when it was cut short, because earlier records may
    // have changed the order.
    if (net_hook.update_standings)
        net_hook.update_standings();
}

// The commands are tried in turn. "off_course_scale 1.5" fails the exact compare and the bias
// pattern, then sets the scale to 1.5. An unknown text returns before the hook; each known command
// reaches it with both current values.
static void on_command(const char *text)
{
    float v;
    if (strcmp(text, "no_arcade") == 0) {
        net_conn.no_arcade = 1;
        rider_arcade_forbidden = 1;
        if (net_hook.arcade_setting && net_hook.arcade_setting())
            util_console_print("Arcade physics disabled");
        // Forbidding arcade does not change riders already in the world, so each local one is
        // switched here.
        for (int i = 0; i < TRACK_SLOTS; i++)
            if (world_state.slot_kinds[i] == WORLD_KIND_LOCAL && world_state.slot_riders[i])
                rider_set_arcade(world_state.slot_riders[i], 0);
    } else if (sscanf(text, "off_course_bias %f", &v) == 1) {
        net_conn.off_course_bias = v;
    } else if (sscanf(text, "off_course_scale %f", &v) == 1) {
        net_conn.off_course_scale = v;
    } else {
        return;
    }
    if (net_hook.set_off_course)
        net_hook.set_off_course(net_conn.off_course_bias, net_conn.off_course_scale);
}

void net_handle_reliable(const uint8_t *p, int n)
{
    char text[NET_MAX_TEXT + 1];
    pkt_reader r = reader_at(p, n, 5);
    // The subtype follows the type byte and the sequence number, so bytes must be the whole
    // datagram, not just its payload.
    int subtype = pkt_get_u8(&r);
    if (!pkt_read_ok(&r))
        return;
    switch (subtype) {
    case NET_REL_CHAT:
        text_at(p, n, 6, text, sizeof text);
        // Chat is text from other people, so control bytes are removed before it reaches the
        // console.
        net_strip_control(text);
        util_console_print(text);
        break;
    case NET_REL_GATE: on_gate_times(p, n); break;
    case NET_REL_COMMAND:
        text_at(p, n, 6, text, sizeof text);
        on_command(text);
        break;
    }
}
