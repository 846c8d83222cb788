// Pieces shared by the client's files.
#pragma once

#include "net/net.h"

double net_clock(void);
rider *net_slot_rider(int slot);
void net_publish(void);
// Prints "sendto error" when sent < 0 and the socket gave a text.
void net_report_send(int sent);
// Checks and sends a built client packet; 1 when sent.
int net_send_packet(const pkt_writer *w);
void net_begin(pkt_writer *w, uint8_t *buffer, int capacity, int type);
// One received datagram into buffer (NET_MAX_TEXT bytes) through the fake
// network when it is on; its length, or -1 when none is ready.
int net_fake_recv(int sock, uint8_t *buffer, net_address *from);
// Forgets every queued datagram.
void net_fake_flush(void);
// Into the disconnecting state: disconnects go at once and every second.
void net_begin_disconnect(void);
// Shows text unless it showed less than NET_NOTICE_PERIOD ago.
void net_show_notice(net_notice *n, const char *text);
