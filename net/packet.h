// Datagram codec shared by the client and the race server.
//
// Byte 0 of every datagram is its type; integers are 32-bit little-endian.
// Writers and readers remember an overflow: once a put or get runs past the
// buffer every later one fails and the whole packet is refused, so no caller
// checks each field. `net_packet_check` is the one validity check for both
// directions: every datagram is checked before it is sent and after it is
// received (type, fixed length, slot numbers, record counts).
#pragma once

#include <stdint.h>

#include "terrain/track_slots.h"

enum {
    NET_CLIENT_PROTOCOL = 11,
    NET_SERVER_PROTOCOL = 5,
    NET_MAX_TEXT = 1023, // bytes of a datagram sent or read
    NET_HELLO_SIZE = 13,
    NET_RECORD_SIZE = 47, // one state record of a states packet
    NET_STATE_SIZE = 39,
    NET_GATE_RECORD = 12,
    NET_INFO_CAPACITY = 982, // rider-info text of the client info
    NET_INFO_UPDATE_CAPACITY = 465,
    NET_MAX_RECORDS = (NET_MAX_TEXT - 17) / NET_RECORD_SIZE,
};

// Datagram types (client -> server and server -> client share numbers).
enum {
    NET_HELLO = 0,
    NET_FULL = 1,
    NET_ACCEPT = 2,
    NET_CLIENT_INFO = 3,
    NET_TRACK = 4,
    NET_TRACK_ACK = 5,
    NET_RIDER_INFO = 6,
    NET_BIKE_ACK = 7,
    NET_RACE_SETUP = 8,
    NET_READY = 9,
    NET_TIME_SYNC = 10,
    NET_STATE = 11,
    NET_STATES = 11,
    NET_RESTART = 13,
    NET_VALUE = 13,
    NET_NEW_RACE_ACK = 14,
    NET_NEW_RACE = 14,
    NET_DISCONNECT = 15,
    NET_DISCONNECTED = 15,
    NET_MESSAGE = 16,
    NET_RELIABLE = 17,
    NET_ACK = 18,
    NET_TYPES = 19,
};

// Reliable subtypes.
enum { NET_REL_RIDER_INFO = 3, NET_REL_CHAT = 19, NET_REL_GATE = 21, NET_REL_COMMAND = 24 };

struct pkt_writer {
    uint8_t *bytes;
    int capacity;
    int length;
    int overflow;
};

struct pkt_reader {
    const uint8_t *bytes;
    int length;
    int pos;
    int overflow;
};

// --- writing ---
void pkt_write_begin(pkt_writer *w, uint8_t *bytes, int capacity, int type);
void pkt_put_u32(pkt_writer *w, uint32_t v);
void pkt_put_u8(pkt_writer *w, int v);
void pkt_put_bytes(pkt_writer *w, const void *bytes, int n);
// The text without its terminating zero.
void pkt_put_text(pkt_writer *w, const char *text);
// 1 when nothing overflowed.
int pkt_write_ok(const pkt_writer *w);

// --- reading ---
void pkt_read_begin(pkt_reader *r, const uint8_t *bytes, int length, int pos);
uint32_t pkt_get_u32(pkt_reader *r);
int pkt_get_u8(pkt_reader *r);
// Copies n bytes; zeroes out and marks the overflow when fewer remain.
void pkt_get_bytes(pkt_reader *r, void *out, int n);
// The rest of the datagram as a zero-terminated text (cut at size - 1 and at
// an embedded zero).
void pkt_get_text(pkt_reader *r, char *out, int size);
int pkt_read_ok(const pkt_reader *r);

// Little-endian 32-bit at bytes (no bounds: callers checked the length).
uint32_t pkt_u32_at(const uint8_t *bytes);
// The 32-bit field at byte at of a datagram of length bytes, read as far as
// the datagram goes: bytes past its end count as 0.
uint32_t pkt_u32_in(const uint8_t *bytes, int length, int at);

// 1 when the datagram is well formed for its direction (to_server: sent by
// a client); 0 for an unknown type, a length outside the type's bounds, a
// slot of 160 or more, or a record count that cannot fit.
int net_packet_check(const uint8_t *bytes, int length, int to_server);
// 1 when a datagram from the server may be read: a server type within the
// size limit whose slot and gate fields, as far as they are present, are in
// range. Shorter datagrams than their fixed part and states packets whose
// records do not all fit pass: the client reads them as far as they go.
int net_packet_readable(const uint8_t *bytes, int length);

// RIPEMD-160 over the password then the nonce's 4 bytes; the first four
// digest bytes in reverse order as a little-endian integer. 0 without a
// password.
uint32_t net_password_proof(const char *password, uint32_t server_nonce);
