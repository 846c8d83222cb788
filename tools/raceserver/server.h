// The race server: slots, handshake, the race clock, state relay, gate
// times, chat and commands over the client's own packet code.
//
// One UDP socket serves up to 64 clients (a state record carries 6 bits of
// slot). A client is known by its slot and nonce and must keep its
// address. Every race has one clock, counted in ticks of 1/128 s from 1 at
// its start, and one gate-drop tick: every client's race tick follows it.
// A race id names one handshake round of a race: a rider who joins before
// the gate drop, or changes his rider info then, makes a new id for the
// same race, so every client sets the race up again and knows every
// rider. A client who joins after the drop watches in warm-up (start gate
// 160) and races the next race. A race is done when every racer finished
// (a finish as the game counts it, from the gate times the racers report),
// when the racers are gone, or at its time limit; the next starts after a
// pause for the results, or at once on a restart request.
//
// Clients move through the handshake by their own resends; the server
// answers each packet by where its race id says the client is, so a
// client left behind by a new race id is walked forward to it.
//
// Peers are outside input. Until a peer holds a slot and its nonce it is
// never sent more bytes than it sent; an address holds a bounded number of
// slots, and a slot that sends no client info is soon given up. Password
// guesses, chat and restart requests are limited, gate reports must fit the
// race, and repeated events go to the log once per source and period with a
// count (server_note.cpp).
#pragma once

#include <stdint.h>

#include "net/packet.h"
#include "net/reliable.h"
#include "net/udp.h"

enum {
    SERVER_SLOTS = 64, // the state record carries 6 bits of slot
    SERVER_TIMEOUT_TICKS = 128 * 10,
    SERVER_JOIN_TIMEOUT_TICKS = 128 * 5, // accepted, no client info yet
    // A client silent this long is sent a message it must acknowledge: a
    // watcher in warm-up sends nothing of his own.
    SERVER_PROBE_TICKS = 128 * 3,
    SERVER_SLOTS_PER_ADDRESS = 4, // default of --slots-per-address
    SERVER_GATES = 1024,          // gate ticks kept per racer
    SERVER_NEW_RACE_PERIOD = 32,  // ticks between new-race notices to a client behind
    SERVER_STATE_RING = 4,        // states kept per racer: all that came since the last relay
    // A gate report may be this far ahead of the race clock: a game's clock
    // follows the server's from behind, give or take a frame.
    SERVER_CLOCK_SLACK = 16,
    SERVER_CHAT_BURST = 5,            // chat lines at once,
    SERVER_CHAT_TICKS = 128,          // then one a second
    SERVER_CHAT_QUEUE = 32,           // chat waits only in the first half of a reliable queue
    SERVER_RESTART_TICKS = 128 * 30,  // a racer's restart requests, one per 30 s
    SERVER_PASSWORD_TRIES = 5,        // wrong passwords per address,
    SERVER_PASSWORD_TICKS = 128 * 60, // per minute
    SERVER_ADDRESSES = 64,            // addresses remembered for password guesses
    SERVER_NOTE_TICKS = 128 * 10,     // log period of a repeated event
    SERVER_NOTE_SOURCES = 64,         // sources counted at once
    SERVER_NOTE_LINES = 10,           // lines of one event per period, all sources
};

// Kinds of logged events that a peer can repeat (server_note.cpp).
enum {
    SERVER_NOTE_PROTOCOL = 1, // a hello of another protocol
    SERVER_NOTE_FULL,         // a hello with every slot taken
    SERVER_NOTE_ADDRESS,      // a hello from an address that holds its slots
    SERVER_NOTE_TAKEN,        // a slot taken
    SERVER_NOTE_NO_INFO,      // a slot given up: no client info
    SERVER_NOTE_PASSWORD,     // a wrong password, or one too many
    SERVER_NOTE_CHAT,         // chat over a client's allowance
    SERVER_NOTE_QUEUE,        // a reliable message not queued
    SERVER_NOTE_RESTART,      // a restart request refused
    SERVER_NOTE_GATE,         // a gate report refused
    SERVER_NOTE_SEND,         // a send that failed
    SERVER_NOTE_KINDS,
};

struct server_config {
    int port;
    const char *bind_host; // null = any address
    const char *track;     // track folder
    uint8_t digest[20];
    int first_lap_gates, normal_lap_gates; // of the track; 0 = no timing gates
    int start_gates;                       // start places in the track's first row; 0 = unknown
    int length_ticks;                      // timed part of a race; 0 = laps only
    int laps;
    double start_delay;   // s from a race's start to its gate drop
    double finish_wait;   // s after the leader's finish for the others
    double results_time;  // s between a race done and the next
    double race_limit;    // s after the gate drop at which a race is done
    const char *password; // null = none; never printed
    int no_arcade;
    int send_bias, send_scale; // 1: send off_course_bias / off_course_scale
    float off_course_bias, off_course_scale;
    double exit_after;     // s without any client; 0 = never
    int slots_per_address; // slots one IPv4 address may hold
};

// Where a client is.
enum {
    SERVER_FREE = 0,
    SERVER_JOINED,  // accepted; no client info yet
    SERVER_SETUP,   // in the handshake of its race id
    SERVER_IN_RACE, // ready: racing (gate < 160) or watching (warm-up)
};

struct server_client {
    int phase;
    net_address addr;
    uint32_t nonce;
    uint32_t race_id;                 // the race id the client was last told
    int gate;                         // start gate; TRACK_NO_SLOT = warm-up
    char info[NET_INFO_CAPACITY + 1]; // the rider-info text as last received
    // Its newest states, oldest first, so that two that come within one
    // relay period both go out.
    uint8_t states[SERVER_STATE_RING][NET_STATE_SIZE];
    uint32_t state_ticks[SERVER_STATE_RING];
    int state_count;
    uint32_t echo;                    // the client's race tick of its last state
    int ping;                         // ticks
    uint32_t sent_tick[SERVER_SLOTS]; // newest state of each rider relayed to it
    uint32_t joined_tick;             // server tick of its first hello
    uint32_t last_heard;              // server tick of its last datagram
    uint32_t new_race_sent;           // server tick of the last new-race notice
    int commands_sent;
    int relay_noted;              // its first relayed states are logged
    int gates_passed;             // as reported
    int gate_ticks[SERVER_GATES]; // race tick per gate, -1 skipped
    int last_gate_tick;           // of its last report taken; -1 = none
    int finished;
    double offset_sum; // client tick - race tick of its states after the drop
    int offset_count;
    uint32_t chat_free_at; // server tick from which its chat allowance is whole
    int chat_told;         // told its chat is dropped, until the allowance is whole
    uint32_t restart_tick; // server tick of its last restart taken; 0 = none
    uint32_t refusal_told; // server tick it was last told a request was refused
    net_reliable_channel channel;
};

struct server_race {
    uint32_t id;            // the current race id (handshake round)
    int number;             // races started
    uint32_t tick;          // race clock, 1 at the start
    double start_time;      // wall clock s of tick 1
    uint32_t gate_drop;     // race tick
    int final_lap;          // 0 = not fixed yet
    uint32_t leader_finish; // race tick of the leader's finish; 0 = none
    int done;
    double done_time; // wall clock s
    int running;      // a race exists
};

// Repeated log events of one kind from one source (server_note.cpp).
struct server_note_source {
    int kind; // 0 = unused
    uint32_t ip;
    uint32_t since; // server tick the period began
    int repeats;    // events not logged in this period
};

// One kind's lines in the current period, over every source.
struct server_note_kind {
    uint32_t since;
    int lines, repeats;
};

// Wrong passwords from one IPv4 address.
struct server_guess_record {
    uint32_t ip; // 0 = unused
    uint32_t since;
    int wrong;
};

struct server_state {
    const server_config *cfg;
    int sock;
    uint32_t tick; // server clock: ticks since start, never reset
    uint32_t seed;
    server_client clients[SERVER_SLOTS];
    server_race race;
    long long states_relayed; // state records sent, for the closing line
    server_note_source note_sources[SERVER_NOTE_SOURCES];
    server_note_kind note_kinds[SERVER_NOTE_KINDS];
    server_guess_record guesses[SERVER_ADDRESSES];
};

// --- the loop (server.cpp) ---
// Runs the server until a stop is asked (signal) or exit_after passes
// without clients; 1 on a clean end, 0 when the socket could not be opened.
int server_run(const server_config *cfg);
// Asks the running loop to stop (signal handlers).
void server_request_stop(void);
// Checks and sends one datagram to a client address.
void server_send(server_state *s, const net_address *to, const pkt_writer *w);
// A type 16 message: the client shows the text and disconnects.
void server_send_message(server_state *s, const net_address *to, const char *text);
// The client is told why and forgotten; one log line with the reason.
void server_drop(server_state *s, int slot, const char *reason, int tell);

// Sends a datagram to a peer that holds no slot yet, only when it is no
// larger than the request_length bytes the peer sent (no reflection).
void server_send_unverified(server_state *s, const net_address *to, const pkt_writer *w,
                            int request_length);

// --- the log of repeated events (server_note.cpp) ---
// Logs the line of an event of kind from a source (null: the server
// itself), at most once per source and period and SERVER_NOTE_LINES times
// per period over all sources; the events left out are counted and their
// count logged when the period ends.
void server_note(server_state *s, int kind, const net_address *from, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// Logs the counts of the periods that ended; once per server tick, and
// with every period ended at the stop.
void server_notes_flush(server_state *s, int all);

// --- address limits (server_guard.cpp) ---
// Slots held by from's IPv4 address.
int server_address_slots(const server_state *s, const net_address *from);
// 1 when from's address may have its password checked: it has not used up
// its wrong passwords of the last minute, and it is not one address too
// many guessing at once.
int server_password_may_try(server_state *s, const net_address *from);
// Counts a wrong password from from's address.
void server_password_wrong(server_state *s, const net_address *from);

// --- joining (server_join.cpp) ---
// Handles one datagram of a known client (everything but the hello).
void server_client_packet(server_state *s, int slot, const uint8_t *p, int n);
void server_hello(server_state *s, const uint8_t *p, const net_address *from);
// A disconnect of no slot (one the server forgot): answered, so the
// client need not wait.
void server_stray_disconnect(server_state *s, const net_address *from, int length);
// A new-race notice when the client's race id is behind (rate limited).
void server_walk_forward(server_state *s, int slot);

// --- the race (server_race.cpp) ---
// A new race: a fresh clock and gate drop, gates for every client who
// sent his rider info, and every client told.
void server_new_race(server_state *s, const char *why);
// The same race under a new race id, so every client learns every rider.
void server_announce_again(server_state *s, const char *why);
// A start gate for a client entering the current race: the lowest free
// one before the drop, warm-up after it.
int server_gate_for_newcomer(server_state *s);
// 1 once the gate has dropped in the current race.
int server_race_dropped(const server_state *s);
// Takes a racer's gate report when it fits the race and looks for his
// finish; 1 when taken.
int server_take_gate(server_state *s, int slot, int gate, int tick);
// Once per race tick: the finish, done, results pause and next race.
void server_race_tick(server_state *s, double now);
// 1 when the client takes part in the current race (with a gate).
int server_racer(const server_state *s, int slot);

// --- relaying (server_relay.cpp) ---
// Every 4th race tick: the other racers' new states (or a time sync).
void server_send_states(server_state *s, int slot);
// Takes a state packet of a racer.
void server_take_state(server_state *s, int slot, const uint8_t *p);

// --- reliable messages (server_reliable.cpp) ---
// Queues a reliable message to the client; 1 when queued.
int server_queue_reliable(server_state *s, int slot, int subtype, const void *payload, int length);
// A chat line of the server to one client.
void server_tell(server_state *s, int slot, const char *text);
// Handles one in-order reliable message of a client.
void server_reliable_in(server_state *s, int slot, const uint8_t *p, int n);
// The server commands of the command line, once per connection.
void server_send_commands(server_state *s, int slot);
// Every gate time of the current race so far, to a client who just came in.
void server_send_gate_history(server_state *s, int slot);
// One racer's gate time to every other client in the race.
void server_relay_gate(server_state *s, int from, int gate, int tick);
