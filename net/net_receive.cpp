// The client's receiving pass: every waiting datagram from the server.
#include <stdio.h>
#include <string.h>

#include "base/util.h"
#include "net/net_private.h"
#include "sim/bikestate.h"
#include "sim/pose_history.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

static int own_slot_set(void)
{
    return net_conn.own_slot < NET_NO_SLOT;
}

static int race_matches(const uint8_t *p)
{
    return pkt_u32_at(p + 1) == net_conn.race_id;
}

static void to_disconnecting(void)
{
    net_conn.state = NET_DISCONNECTING;
    net_conn.last_send = 0;
}

static void on_accept(const uint8_t *p)
{
    if (net_conn.state != NET_CONTACTING)
        return;
    net_conn.own_slot = (int)pkt_u32_at(p + 1);
    net_conn.server_nonce = pkt_u32_at(p + 5);
    net_conn.last_send = 0;
    if (pkt_u32_at(p + 9) == NET_SERVER_PROTOCOL) {
        net_conn.state = NET_CLIENT_INFO_SENT;
    } else {
        util_console_print("Server version does not match client version\n");
        net_conn.state = NET_DISCONNECTING;
    }
    net_publish();
}

// A new race's tables: riders, history and ticks all start empty.
static void clear_race_tables(void)
{
    net_rider_info_clear();
    net_conn.estimate = 0;
    net_conn.own_start_gate = NET_NO_SLOT;
    net_conn.last_rider_slot = NET_NO_SLOT;
    net_conn.last_server_tick = 0;
    net_conn.own_gates_sent = 0;
    pose_history_reset();
    memset(world_state.last_state_tick, 0, sizeof world_state.last_state_tick);
}

static void on_track(const uint8_t *p, int n)
{
    int s = net_conn.state;
    if (!own_slot_set() || (s != NET_CLIENT_INFO_SENT && s != NET_NEW_RACE_WAIT))
        return;
    if (net_conn.race_id != 0 && !race_matches(p))
        return;
    pkt_reader r;
    char folder[NET_MAX_TEXT + 1];
    pkt_read_begin(&r, p, n, 1);
    net_conn.race_id = pkt_get_u32(&r);
    net_conn.race_length = (int)pkt_get_u32(&r);
    net_conn.laps = (int)pkt_get_u32(&r);
    net_conn.gate_drop_tick = (int)pkt_get_u32(&r);
    pkt_get_bytes(&r, net_server_digest, 20);
    pkt_get_text(&r, folder, sizeof folder);
    // The folder name comes from outside: it must be a listed track that
    // stays inside the data folders.
    int listed = track_folder_ok(folder) && net_hook.track_listed && net_hook.track_listed(folder);
    net_conn.last_send = 0;
    if (!listed) {
        char line[200];
        snprintf(line, sizeof line, "Can't find track '%.150s'\n", folder);
        util_console_print(line);
        net_conn.state = NET_DISCONNECTING;
        return;
    }
    net_server_track = str_intern(folder);
    net_conn.state = NET_TRACK_ACKED;
    clear_race_tables();
    net_publish();
}

static void text_at(const uint8_t *p, int n, int from, char *out, int size)
{
    pkt_reader r;
    pkt_read_begin(&r, p, n, from);
    pkt_get_text(&r, out, size);
}

static void on_rider_info(const uint8_t *p, int n)
{
    int s = net_conn.state;
    if (!own_slot_set() || (s != NET_TRACK_ACKED && s != NET_RIDERS) || !race_matches(p))
        return;
    int slot = (int)pkt_u32_at(p + 5);
    if (net_conn.last_rider_slot != NET_NO_SLOT && slot <= net_conn.last_rider_slot)
        return;
    char text[NET_MAX_TEXT + 1];
    text_at(p, n, 9, text, sizeof text);
    net_parse_rider_info(slot, text);
    net_conn.last_rider_slot = slot;
    net_rider_info[slot].gate_kind = NET_GATE_REMOTE;
    net_conn.state = NET_RIDERS;
    net_conn.last_send = 0;
}

static void on_race_setup(const uint8_t *p, int n)
{
    int s = net_conn.state;
    if (!own_slot_set() || (s != NET_TRACK_ACKED && s != NET_RIDERS) || !race_matches(p))
        return;
    net_conn.own_start_gate = (int)pkt_u32_at(p + 5);
    net_rider_info[net_conn.own_slot].gate_kind = NET_GATE_OWN;
    char text[NET_MAX_TEXT + 1];
    text_at(p, n, 9, text, sizeof text);
    net_parse_rider_info(net_conn.own_slot, text);
    int kinds[NET_SLOTS];
    for (int i = 0; i < NET_SLOTS; i++)
        kinds[i] = net_rider_info[i].gate_kind;
    net_publish();
    if (net_hook.race_setup)
        net_hook.race_setup(kinds, net_conn.race_length, net_conn.laps);
    net_conn.state = NET_READY_SENT;
    net_conn.last_send = 0;
    if (memcmp(track_digest, net_server_digest, sizeof net_server_digest) != 0) {
        char line[200];
        snprintf(line, sizeof line,
                 "Client track modified - does not match server's track (%.100s)\n",
                 net_server_track ? net_server_track : "");
        util_console_print(line);
        to_disconnecting();
    }
}

// The echo is any 32-bit value a server sends: the difference is taken in
// 64 bits and held within an int.
static void set_own_ping(uint32_t echo)
{
    if (echo == 0)
        return;
    int64_t d = (int64_t)sim_state.tick - (int64_t)(int32_t)echo;
    net_rider_info[net_conn.own_slot].ping = d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : (int)d;
}

static void tick_update(uint32_t s)
{
    if (net_conn.last_server_tick == 0)
        sim_state.tick = (int)s;
    if (s > net_conn.last_server_tick) {
        net_conn.last_server_tick = s;
        net_conn.estimate = (int)s;
    }
    if (net_conn.state != NET_READY_SENT)
        return;
    char line[64];
    if (net_conn.race_length == 0) {
        snprintf(line, sizeof line, "%d laps", net_conn.laps);
    } else {
        int m = (int)(net_conn.race_length * (1.0 / 128.0) / 60.0 + 0.5);
        if (net_conn.laps == 0)
            snprintf(line, sizeof line, "%d minutes", m);
        else
            snprintf(line, sizeof line, "%d minutes + %d laps", m, net_conn.laps);
    }
    util_console_print(line);
    net_conn.state = NET_RACING;
}

static int sync_allowed(const uint8_t *p)
{
    int s = net_conn.state;
    return own_slot_set() && (s == NET_READY_SENT || s == NET_RACING) && race_matches(p);
}

static void apply_record(const uint8_t *rec)
{
    uint32_t w = pkt_u32_at(rec);
    uint32_t tick = pkt_u32_at(rec + 4);
    int slot = (int)(w & 63);
    rider *r = net_slot_rider(slot);
    net_rider_info_record *info = &net_rider_info[slot];
    if (world_state.slot_kinds[slot] != WORLD_KIND_REPLAY || !r || tick <= info->last_tick)
        return;
    if (net_conn.own_start_gate < NET_NO_SLOT)
        bikestate_unpack(r, rec + 8, BIKESTATE_VERSION, (int)(tick - info->last_tick));
    info->ping = (int)(w >> 6);
    info->last_tick = tick;
    world_state.last_state_tick[slot] = (int)tick;
    pose_history_store(slot, rec + 8, (int)tick);
}

static void on_states(const uint8_t *p, int n)
{
    if (!sync_allowed(p))
        return;
    uint32_t s = pkt_u32_at(p + 5), echo = pkt_u32_at(p + 9);
    uint32_t count = pkt_u32_at(p + 13);
    int at = 17;
    for (uint32_t i = 0; i < count; i++, at += NET_RECORD_SIZE) {
        if (n - at < NET_RECORD_SIZE) {
            util_console_print("State packet too small");
            return;
        }
        apply_record(p + at);
        set_own_ping(echo);
    }
    tick_update(s);
}

static void on_time_sync(const uint8_t *p)
{
    if (!sync_allowed(p))
        return;
    set_own_ping(pkt_u32_at(p + 9));
    tick_update(pkt_u32_at(p + 5));
}

static void reliable_handler(void *, const uint8_t *bytes, int length)
{
    net_handle_reliable(bytes, length);
}

static void on_reliable(const uint8_t *p, int n)
{
    uint32_t q = pkt_u32_at(p + 1);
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

static void dispatch(const uint8_t *p, int n)
{
    char text[NET_MAX_TEXT + 1];
    switch (p[0]) {
    case NET_FULL: util_console_print("Server is full\n"); break;
    case NET_ACCEPT: on_accept(p); break;
    case NET_TRACK: on_track(p, n); break;
    case NET_RIDER_INFO: on_rider_info(p, n); break;
    case NET_RACE_SETUP: on_race_setup(p, n); break;
    case NET_TIME_SYNC: on_time_sync(p); break;
    case NET_STATES: on_states(p, n); break;
    case NET_NEW_RACE:
        if (own_slot_set() && (net_conn.state == NET_READY_SENT || net_conn.state == NET_RACING) &&
            pkt_u32_at(p + 1) > net_conn.race_id) {
            net_conn.race_id = pkt_u32_at(p + 1);
            net_conn.state = NET_NEW_RACE_WAIT;
            net_conn.last_send = 0;
        }
        break;
    case NET_DISCONNECTED:
        util_console_print("Disconnected\n");
        net_reset();
        break;
    case NET_MESSAGE:
        text_at(p, n, 1, text, sizeof text);
        util_console_print(text);
        to_disconnecting();
        break;
    case NET_RELIABLE: on_reliable(p, n); break;
    case NET_ACK: net_reliable_acked(&net_conn.channel, pkt_u32_at(p + 1)); break;
    }
}

void net_receive(void)
{
    uint8_t packet[NET_MAX_TEXT];
    net_address from;
    while (net_conn.socket >= 0) {
        int n = net_fake_recv(net_conn.socket, packet, &from);
        if (n < 0)
            break;
        if (!udp_same_address(&from, &net_conn.server) || !net_packet_check(packet, n, 0))
            continue;
        dispatch(packet, n);
    }
    if (net_conn.socket >= 0 && udp_last_error)
        util_console_print(udp_last_error);
}

static void on_gate_times(const uint8_t *p, int n)
{
    if (n < 14 || pkt_u32_at(p + 6) != net_conn.race_id)
        return;
    uint32_t count = pkt_u32_at(p + 10);
    for (uint32_t i = 0; i < count && 14 + (int)(i + 1) * NET_GATE_RECORD <= n; i++) {
        const uint8_t *rec = p + 14 + i * NET_GATE_RECORD;
        uint32_t slot = pkt_u32_at(rec);
        int gate = (int)pkt_u32_at(rec + 4), tick = (int)pkt_u32_at(rec + 8);
        rider *r = slot < NET_NO_SLOT ? net_slot_rider((int)slot) : nullptr;
        if (!r || (int)slot == net_conn.own_slot || gate < 0 || gate > 100000)
            continue;
        if (net_hook.set_gate_tick)
            net_hook.set_gate_tick(r, gate, tick);
        if (net_hook.reset_to_gate)
            net_hook.reset_to_gate(r, gate + 1);
    }
    if (net_hook.update_standings)
        net_hook.update_standings();
}

static void on_command(const char *text)
{
    float v;
    if (strcmp(text, "no_arcade") == 0) {
        net_conn.no_arcade = 1;
        if (net_hook.arcade_setting && net_hook.arcade_setting())
            util_console_print("Arcade physics disabled");
        for (int i = 0; i < WORLD_SLOTS; i++)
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
    if (n < 6)
        return;
    switch (p[5]) {
    case NET_REL_CHAT:
        text_at(p, n, 6, text, sizeof text);
        util_console_print(text);
        break;
    case NET_REL_GATE:
        on_gate_times(p, n);
        break;
    case NET_REL_COMMAND:
        text_at(p, n, 6, text, sizeof text);
        on_command(text);
        break;
    }
}
