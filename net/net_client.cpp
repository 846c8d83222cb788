// The client's connection: handshake, racing traffic and the reset.
#include "net/net.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_array.h"
#include "base/util_console.h"
#include "net/net_private.h"
#include "platform/wenk_log.h"
#include "sim/bikestate.h"
#include "sim/pose_history.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"

// Runs the client side of a race connection as a state machine stepped by net_pump. A step opens
// the socket if a target is set, handles waiting datagrams, checks the timeouts, sends a due
// reliable message and then either the racing traffic or a handshake resend. Everything about the
// connection lives in net_conn, and net_reset returns it to the closed state. Changes to the
// socket, slot or start gate reach the simulation only through net_publish, so it has to follow
// them.
net_hooks net_hook;

void net_set_hooks(const net_hooks *h) { net_hook = h ? *h : net_hooks{}; }
net_connection net_conn;
uint8_t net_server_digest[20];
const char *net_server_track;

// Without a clock hook time stands still at 0, so no resend or timeout comes due.
double net_clock(void) { return net_hook.game_clock ? net_hook.game_clock() : 0.0; }

rider *net_slot_rider(int slot)
{
    // A slot out of range and a slot without a rider both give null, so one test covers the two.
    return slot >= 0 && slot < TRACK_SLOTS ? world_state.slot_riders[slot] : nullptr;
}

// Mirrors the connection into the world tick's fields.
void net_publish(void)
{
    world_set_connection(net_conn.socket >= 0,
                         net_conn.own_slot < TRACK_NO_SLOT ? net_conn.own_slot : -1,
                         net_conn.own_start_gate);
}

void net_report_send(int sent)
{
    char line[128];
    if (sent < 0 && udp_last_error) {
        // The text is cut at 100 bytes, which leaves room in line for the words around it.
        snprintf(line, sizeof line, "sendto error (%.100s)", udp_last_error);
        util_console_print(line);
    }
}

int net_send_packet(const pkt_writer *w)
{
    // A closed socket, a writer that overflowed or a packet that fails the format check sends
    // nothing and returns 0.
    if (net_conn.socket < 0 || !pkt_write_ok(w) || !net_packet_check(w->bytes, w->length, 1))
        return 0;
    int sent = udp_send(net_conn.socket, w->bytes, w->length, &net_conn.server);
    net_report_send(sent);
    return sent >= 0;
}

// Starts a packet with the type, own slot and server nonce.
void net_begin(pkt_writer *w, uint8_t *buffer, int capacity, int type)
{
    pkt_write_begin(w, buffer, capacity, type);
    pkt_put_u32(w, (uint32_t)net_conn.own_slot);
    pkt_put_u32(w, net_conn.server_nonce);
}

static int send_simple(int type, int with_race_id)
{
    uint8_t b[32];
    pkt_writer w;
    net_begin(&w, b, sizeof b, type);
    if (with_race_id)
        pkt_put_u32(&w, net_conn.race_id);
    return net_send_packet(&w);
}

static void send_hello(void)
{
    // The hello is built without net_begin, as no slot or server nonce has been given yet. It says
    // only whether a password is set.
    uint8_t b[16];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_HELLO);
    pkt_put_u32(&w, net_conn.password[0] ? 1 : 0);
    pkt_put_u32(&w, net_conn.client_nonce);
    pkt_put_u32(&w, NET_CLIENT_PROTOCOL);
    if (net_send_packet(&w))
        util_console_print("Contacting server\n");
}

int net_send_client_info(void)
{
    uint8_t b[NET_MAX_TEXT];
    char text[NET_INFO_CAPACITY];
    pkt_writer w;
    net_format_rider_info(text, sizeof text);
    net_begin(&w, b, sizeof b, NET_CLIENT_INFO);
    // The password itself is not put in the packet, only a proof computed from it and the server's
    // nonce.
    pkt_put_u32(&w, net_password_proof(net_conn.password, net_conn.server_nonce));
    pkt_put_u32(&w, 0);
    pkt_put_u32(&w, net_conn.client_nonce);
    uint8_t zero[20] = {0};
    pkt_put_bytes(&w, zero, 20);
    pkt_put_text(&w, text);
    int ok = net_send_packet(&w);
    if (ok)
        util_console_print("Sending client info\n");
    // A resend in this state formats the text afresh, so changes made up to here need no separate
    // update.
    net_conn.rider_info_changed = 0;
    return ok;
}

int net_send_state(void)
{
    rider *own = net_slot_rider(net_conn.own_slot);
    // Needs a start gate, a slot and a rider, and then sends on ticks divisible by 4, such as 400
    // and 404.
    if (net_conn.own_start_gate >= TRACK_NO_SLOT || net_conn.own_slot >= TRACK_NO_SLOT || !own ||
        sim_state.tick % 4 != 0)
        return 0;
    uint8_t state[BIKESTATE_SIZE];
    bikestate_pack(own, state);
    uint8_t b[64];
    pkt_writer w;
    net_begin(&w, b, sizeof b, NET_STATE);
    pkt_put_u32(&w, net_conn.race_id);
    pkt_put_u32(&w, net_conn.last_server_tick);
    pkt_put_u32(&w, (uint32_t)sim_state.tick);
    pkt_put_bytes(&w, state, BIKESTATE_SIZE);
    if (!net_send_packet(&w))
        return 0;
    // The range grows only after a successful send, so a tick that never left is not added as an
    // end of it. The first tick stays put while the last one follows each send.
    if (!net_conn.sent_any)
        net_conn.first_sent_tick = (uint32_t)sim_state.tick;
    net_conn.sent_any = 1;
    net_conn.last_sent_tick = (uint32_t)sim_state.tick;
    return 1;
}

// Queues a reliable message after the client's head (slot and nonce).
static int queue_reliable(int subtype, const void *payload, int length)
{
    uint8_t b[NET_RELIABLE_BYTES];
    pkt_writer w;
    // The head goes into the writer first; net_reliable_queue then adds the subtype and payload
    // behind it.
    net_begin(&w, b, sizeof b, NET_RELIABLE);
    if (!net_reliable_queue(&net_conn.channel, &w, subtype, payload, length)) {
        util_console_print("Reliable message dropped\n");
        return 0;
    }
    return 1;
}

int net_send_chat(const char *text)
{
    if (net_conn.socket < 0 || net_conn.own_slot >= TRACK_NO_SLOT || !text)
        return 0;
    int n = (int)strlen(text);
    // Longer lines are cut: of 500 bytes the first 466 go out, without a terminator.
    return queue_reliable(NET_REL_CHAT, text, n < NET_CHAT_MAX ? n : NET_CHAT_MAX);
}

int net_request_restart(void)
{
    if (net_conn.state != NET_RACING || net_conn.socket < 0)
        return 0;
    uint8_t b[16];
    pkt_writer w;
    net_begin(&w, b, sizeof b, NET_RESTART);
    pkt_put_u32(&w, 1);
    int ok = net_send_packet(&w);
    if (ok)
        util_console_print("Requesting restart");
    return ok;
}

int net_connected(void) { return net_conn.socket >= 0 || net_conn.target[0] != 0; }

void net_note_rider_info_change(void) { net_conn.rider_info_changed = 1; }

// Own gates passed since the last report, then the rider info when changed.
static void racing_reliables(void)
{
    rider *own = net_slot_rider(net_conn.own_slot);
    if (own && net_conn.own_start_gate < TRACK_NO_SLOT &&
        own->gates_passed != net_conn.own_gates_sent) {
        // Noted before queuing, so a given count is reported once. With 5 gates passed the message
        // holds the race id, gate index 4 and the tick of that gate.
        net_conn.own_gates_sent = own->gates_passed;
        const int *tick = (const int *)util_array_at(&own->gate_ticks, own->gates_passed - 1);
        uint8_t p[12];
        pkt_writer w;
        // This is the payload of a reliable message and not a packet of its own, so the writer is
        // set up by hand, without a type.
        w.bytes = p, w.capacity = 12, w.length = 0, w.overflow = 0;
        pkt_put_u32(&w, net_conn.race_id);
        pkt_put_u32(&w, (uint32_t)(own->gates_passed - 1));
        // A gate without a recorded tick is sent as -1.
        pkt_put_u32(&w, (uint32_t)(tick ? *tick : -1));
        queue_reliable(NET_REL_GATE, p, 12);
    }
    net_send_state();
    // While a setup menu is open the flag stays set, so several edits there end in one update
    // after it closes.
    if (net_conn.rider_info_changed && !(net_hook.setup_menu_open && net_hook.setup_menu_open())) {
        char text[NET_INFO_UPDATE_CAPACITY];
        int n = net_format_rider_info(text, sizeof text);
        queue_reliable(NET_REL_RIDER_INFO, text, n);
        net_conn.rider_info_changed = 0;
    }
}

static void handshake_resend(void)
{
    char line[64];
    // Each waiting state repeats the packet whose answer it waits for. A lost packet or a lost
    // answer is thus made good by the next resend.
    switch (net_conn.state) {
    case NET_CONTACTING: send_hello(); break;
    case NET_CLIENT_INFO_SENT: net_send_client_info(); break;
    case NET_TRACK_ACKED:
        if (send_simple(NET_TRACK_ACK, 1))
            util_console_print("Sending track acknowledgment\n");
        break;
    case NET_RIDERS: {
        uint8_t b[32];
        pkt_writer w;
        net_begin(&w, b, sizeof b, NET_BIKE_ACK);
        pkt_put_u32(&w, net_conn.race_id);
        pkt_put_u32(&w, (uint32_t)net_conn.last_rider_slot);
        if (net_send_packet(&w)) {
            snprintf(line, sizeof line, "Sending bike acknowledgment %d\n",
                     net_conn.last_rider_slot);
            util_console_print(line);
        }
        break;
    }
    case NET_READY_SENT: send_simple(NET_READY, 1); break;
    case NET_NEW_RACE_WAIT:
        if (send_simple(NET_NEW_RACE_ACK, 1))
            util_console_print("Sending restart\n");
        break;
    case NET_DISCONNECTING:
        if (send_simple(NET_DISCONNECT, 0))
            util_console_print("Disconnecting\n");
        break;
    }
}

// Opens the socket for the connect target; 0 when that failed.
static int open_connection(void)
{
    if (!udp_resolve(&net_conn.server, net_conn.target, NET_PORT)) {
        util_console_print("Can't resolve address\n");
        // Clearing the target ends the attempt; otherwise net_pump would try again on every step.
        net_conn.target[0] = 0;
        return 0;
    }
    net_conn.socket = udp_open();
    if (net_conn.socket < 0) {
        util_console_print("Can't create socket\n");
        net_conn.target[0] = 0;
        return 0;
    }
    double now = net_clock();
    net_conn.state = NET_CONTACTING;
    // The hello goes out below, so the first resend is due one period from now. last_heard must
    // start here too, or the silence would count from 0.
    net_conn.last_send = now;
    net_conn.last_heard = now;
    // The microseconds within the current second: a clock of 12.25 gives 250000. The unsigned
    // multiplication that follows wraps at 32 bits.
    uint32_t u = (uint32_t)((now - floor(now)) * 1000000.0);
    net_conn.client_nonce = u * 1103515245u + 12345u;
    net_reliable_reset(&net_conn.channel);
    net_publish();
    send_hello();
    return 1;
}

void net_begin_disconnect(void)
{
    if (net_conn.state == NET_DISCONNECTING)
        return; // its wait goes on: a server cannot keep it
    net_conn.state = NET_DISCONNECTING;
    // Makes the first disconnect packet due at the next pump instead of up to a second later, once
    // the clock is past one resend period.
    net_conn.last_send = 0;
    net_conn.disconnect_since = net_clock();
}

void net_show_notice(net_notice *n, const char *text)
{
    double now = net_clock();
    // A notice shown at 10 s blocks repeats until 15 s. Two more at 11 and 12 s are only counted;
    // one at 16 s logs those 2 and is shown.
    if (now < n->next) {
        n->repeats++;
        return;
    }
    if (n->repeats > 0)
        wenk_log("(the next notice came %d more times in %.0f s)\n", n->repeats, NET_NOTICE_PERIOD);
    n->repeats = 0;
    n->next = now + NET_NOTICE_PERIOD;
    util_console_print(text);
}

// 1 when the connection is given up: a server silent past the hello, or
// a disconnect it has not answered in time.
static int given_up(double now)
{
    int s = net_conn.state;
    if (s == NET_DISCONNECTING && now - net_conn.disconnect_since >= NET_DISCONNECT_WAIT) {
        util_console_print("Disconnected\n");
        return 1;
    }
    // Contacting has no time limit: hellos go on until the server answers or the connection is
    // dropped. Disconnecting is left out as it has its own limit above, which runs even if the
    // server keeps sending.
    if (s != NET_CONTACTING && s != NET_DISCONNECTING &&
        now - net_conn.last_heard >= NET_SILENCE_TIMEOUT) {
        util_console_print("Server not responding\n");
        util_console_print("Disconnected\n");
        return 1;
    }
    return 0;
}

void net_pump(void)
{
    if (!net_conn.target[0] && net_conn.socket < 0)
        return;
    if (net_conn.socket < 0 && !open_connection())
        return;
    // 0 means no estimate yet. Once set, it advances by one tick per step between server packets.
    if (net_conn.estimate > 0)
        net_conn.estimate++;
    rider *own = net_slot_rider(net_conn.own_slot);
    if (net_conn.own_start_gate < TRACK_NO_SLOT && own) {
        // Stored before the datagrams are read, so their handlers find this step's own pose in the
        // history.
        uint8_t state[BIKESTATE_SIZE];
        bikestate_pack(own, state);
        pose_history_store(net_conn.own_slot, state, sim_state.tick);
    }
    net_receive();
    // A handled datagram can have reset the connection, and nothing below may use a closed socket.
    if (net_conn.socket < 0)
        return;
    double now = net_clock();
    // Checked after receiving, so a datagram that was already waiting still counts as a sign of
    // life.
    if (given_up(now)) {
        net_reset();
        return;
    }
    // At most one reliable message goes out per step, whatever the state.
    const net_reliable_msg *m = net_reliable_due(&net_conn.channel, now);
    if (m)
        net_report_send(udp_send(net_conn.socket, m->bytes, m->length, &net_conn.server));
    if (net_conn.state == NET_RACING) {
        racing_reliables();
        return;
    }
    // Only the handshake and disconnect states get here; racing has its own rhythm and returned
    // above.
    if (now < net_conn.last_send + NET_RESEND_PERIOD)
        return;
    net_conn.last_send = now;
    handshake_resend();
}

void net_init(void)
{
    // net_reset keeps the password and closes the old socket, so the record is emptied first. Any
    // open socket must have been closed before this call.
    net_conn = net_connection{};
    net_reset();
}

void net_connect(const char *target, const char *password)
{
    // Only notes the wish, cutting names that are too long. With a socket already open the pump
    // stays on that connection, as it resolves the target only when there is none.
    snprintf(net_conn.target, sizeof net_conn.target, "%s", target ? target : "");
    snprintf(net_conn.password, sizeof net_conn.password, "%s", password ? password : "");
}

void net_reset(void)
{
    udp_close(net_conn.socket);
    char password[NET_PASSWORD_SIZE];
    // The password survives the reset, while the target does not, so the pump stays idle until the
    // next net_connect.
    memcpy(password, net_conn.password, sizeof password);
    net_conn = net_connection{};
    memcpy(net_conn.password, password, sizeof password);
    // The off-course values and the arcade ban may have come from a server, so they go back to
    // these defaults and to the game.
    net_conn.off_course_bias = 10.0f;
    net_conn.off_course_scale = 1.5f;
    net_reliable_reset(&net_conn.channel);
    net_fake_flush();
    rider_arcade_forbidden = 0;
    if (net_hook.set_off_course)
        net_hook.set_off_course(net_conn.off_course_bias, net_conn.off_course_scale);
    // Comes last, so the world tick sees the closed socket and the empty slot.
    net_publish();
}

void net_disconnect(void)
{
    // A closed connection also has the state NET_CONTACTING, so it takes this path too.
    if (net_conn.state == NET_CONTACTING || net_conn.state == NET_DISCONNECTING) {
        util_console_print("Disconnected");
        net_reset();
        return;
    }
    net_begin_disconnect();
}

void net_leave(void)
{
    // The packet carries the slot, so it makes sense only once one was given. No answer is
    // awaited: the reset closes the socket at once.
    if (net_conn.socket >= 0 && net_conn.own_slot < TRACK_NO_SLOT && send_simple(NET_DISCONNECT, 0))
        util_console_print("Disconnecting");
    net_reset();
}
