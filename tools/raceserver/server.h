// The race server: slots, handshake, state relay, the tick clock and the
// reliable channel, over the client's packet code.
//
// One UDP socket serves every client. A client is known by its slot and
// nonce and must keep its address; the tick clock (1/128 s) is the
// server's and every client follows it. States are relayed every 4th tick.
#pragma once

#include <stdint.h>

#include "net/packet.h"
#include "net/reliable.h"
#include "net/udp.h"

enum {
    SERVER_SLOTS = 64,          // the state record carries 6 bits of slot
    SERVER_TIMEOUT_TICKS = 128 * 10,
};

struct server_config {
    int port;
    const char *bind_host;      // null = any address
    const char *track;          // track folder
    uint8_t digest[20];
    int laps;
    const char *password;       // null = none; never printed
    int no_arcade;
    double exit_after;          // seconds without any client; 0 = never
};

struct server_client {
    int active;
    net_address addr;
    uint32_t nonce;
    int phase;                  // 0 accepted, 1 info, 2 in race set-up, 3 racing
    char info[NET_INFO_CAPACITY + 1];  // the rider-info text as last received
    uint8_t state[39];
    int has_state;
    int relayed;                // has been sent another rider's state
    uint32_t state_tick, echo;
    int ping;
    uint32_t last_heard;
    net_reliable_channel channel;
};

// Runs the server until exit_after passes without clients; 1 on a clean
// end, 0 when the socket could not be opened.
int server_run(const server_config *cfg);
