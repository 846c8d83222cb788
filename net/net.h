// Multiplayer client: one connection to a race server.
//
// `net_pump`, called once every fixed step, connects when a target is set,
// handles every waiting datagram, resends handshake packets once a second
// until the server answers and, while racing, sends the own rider's state
// every 4th tick plus gate times and rider-info updates through the reliable
// channel. The server's tick drives `net_conn.estimate`, which the frame loop
// follows (clock sync). Only datagrams from the server's address are read.
//
// The connection ends within a few seconds whatever a server does: a
// server silent for NET_SILENCE_TIMEOUT is given up, and so is a
// disconnect it does not answer within NET_DISCONNECT_WAIT.
//
// Whatever the client needs of the game (race set-up, timing, settings, the
// track list, the game clock) comes through `net_hook`, set by the game
// shell; an unset hook is skipped (a missing clock reads 0).
#pragma once

#include <stdint.h>

#include "net/packet.h"
#include "net/reliable.h"
#include "net/udp.h"
#include "terrain/track_slots.h"

struct rider;

enum {
    NET_PORT = UDP_DEFAULT_PORT,
    NET_TARGET_SIZE = 256,
    NET_PASSWORD_SIZE = 128,
    NET_CHAT_MAX = 466,    // bytes of one chat line on the wire
    NET_GATE_MAX = 100000, // highest gate index taken from the server
};

// Client states.
enum {
    NET_CONTACTING = 0,
    NET_CLIENT_INFO_SENT = 3,
    NET_TRACK_ACKED = 5,
    NET_RIDERS = 7,
    NET_READY_SENT = 9,
    NET_RACING = 11,
    NET_NEW_RACE_WAIT = 14,
    NET_DISCONNECTING = 15,
};

constexpr double NET_RESEND_PERIOD = 1.0;
// Past the hello a server sends something every 4 ticks while racing and
// answers every handshake resend: this much silence means it is gone.
constexpr double NET_SILENCE_TIMEOUT = 3.0;
constexpr double NET_DISCONNECT_WAIT = 2.0; // disconnects sent before giving up
constexpr double NET_NOTICE_PERIOD = 5.0;   // a repeated notice is shown once per period

// A console notice that a flood of datagrams could repeat: shown once per
// period, the repeats counted on the log.
struct net_notice {
    double next; // game clock from which it shows again
    int repeats; // left out since it last showed
};

struct net_rider_info_record {
    const char *bike, *gear, *helmet, *bike_graphics, *wheel_graphics; // interned or null
    char number[4];
    const char *name;
    int gate_kind;      // GATE_HUMAN (own), GATE_NETWORK or GATE_EMPTY
    int ping;           // ticks
    uint32_t last_tick; // tick of the last state applied
    uint32_t states;    // states applied since the race set-up
};

struct net_connection {
    // Closed until connected: no socket, no slot.
    int socket = -1; // -1 = not connected
    net_address server;
    char target[NET_TARGET_SIZE];     // "" = no connection wanted
    char password[NET_PASSWORD_SIZE]; // "" = none; never printed
    int state;
    int own_slot = TRACK_NO_SLOT;       // none
    int own_start_gate = TRACK_NO_SLOT; // warm-up
    uint32_t server_nonce, client_nonce, race_id;
    int race_length, laps, gate_drop_tick;
    uint32_t last_server_tick;
    int estimate; // the server's tick as seen here
    double last_send;
    int last_rider_slot = TRACK_NO_SLOT;
    int own_gates_sent;
    int rider_info_changed, no_arcade;
    float off_course_bias, off_course_scale;
    double last_heard;       // game clock of the last datagram from the server
    double disconnect_since; // game clock the disconnecting state began
    // The race ticks of the own states sent since the race set-up: an echo
    // outside them, or of a tick never sent, gives no ping.
    int sent_any;
    uint32_t first_sent_tick, last_sent_tick;
    net_notice full_notice, error_notice;
    net_reliable_channel channel;
};

// The texts describing the own rider (empty texts for missing ones).
struct net_own_texts {
    const char *bike, *gear, *bike_graphics, *wheel_graphics, *helmet, *number, *name;
};

// The client's calls into the game: one record, installed by net_set_hooks
// from the game shell's wiring. A null entry is skipped.
struct net_hooks {
    double (*game_clock)(void);              // seconds
    int (*track_listed)(const char *folder); // 1 when in the track list
    // race_reset (kinds, no demo, the "record" setting, length, laps, skill 0)
    void (*race_setup)(const int *gate_kinds, int length, int laps);
    void (*own_texts)(net_own_texts *out);
    int (*setup_menu_open)(void); // 1: chooser or Bike Setup open
    void (*set_gate_tick)(rider *r, int gate, int tick);
    void (*reset_to_gate)(rider *r, int gate);
    void (*update_standings)(void);
    int (*arcade_setting)(void); // the "arcade" setting
    void (*set_off_course)(float bias, float scale);
};

extern net_hooks net_hook; // written only by net_set_hooks
extern net_connection net_conn;
extern net_rider_info_record net_rider_info[TRACK_SLOTS];
extern uint8_t net_server_digest[20];
extern const char *net_server_track; // interned; null = none

// --- lifetime ---
// Replaces every hook with h's (null: all unset).
void net_set_hooks(const net_hooks *h);
// Sets the connection to a closed, empty one (start-up and tests).
void net_init(void);
// Wants a connection to target ("host" or "host:port"); password null or ""
// = none. The next pump connects.
void net_connect(const char *target, const char *password);
// Fake network for received datagrams: lag in milliseconds, loss 0..100 %.
void net_set_fake(int lag_ms, int loss_percent);
// Closes the socket and clears the connection (server's "disconnected",
// shutdown).
void net_reset(void);
// The Multiplayer screen's Disconnect: "Disconnected" and a reset while
// contacting or already disconnecting, else disconnects are sent until the
// server answers or NET_DISCONNECT_WAIT passes.
void net_disconnect(void);
// Leaving for a local race: one disconnect packet ("Disconnecting") when
// a slot was given, then the reset, so no online rule outlives it.
void net_leave(void);
// 1 while a connection is wanted or open.
int net_connected(void);

// --- every fixed step ---
void net_pump(void);
// Handles every waiting datagram (called by net_pump).
void net_receive(void);
// Handles one in-order reliable server message (the whole datagram).
void net_handle_reliable(const uint8_t *packet, int length);

// --- sending ---
// 1 when the client info went out.
int net_send_client_info(void);
// 1 when a state packet went out (only when one is due).
int net_send_state(void);
// Queues a chat line on the reliable channel; 1 when queued.
int net_send_chat(const char *text);
// Asks the server for a new race while racing ("Requesting restart"); 1
// when sent, 0 in any other state.
int net_request_restart(void);
// The own bike, skins, name or number changed: the next racing step sends
// the rider info again.
void net_note_rider_info_change(void);

// --- rider info ---
// The own rider's rider-info text into buffer (long form, or the short one
// when the long does not fit capacity); its length.
int net_format_rider_info(char *buffer, int capacity);
// Fills slot's record from text (cut in place); 0 for a slot out of range.
int net_parse_rider_info(int slot, char *text);
// Clears every slot's record.
void net_rider_info_clear(void);
// Removes control bytes (below 32, and 127) from text in place, so text
// from the server shows as the printable characters it holds.
void net_strip_control(char *text);
