// UDP sockets: one non-blocking IPv4 datagram socket over POSIX sockets.
//
// Every operation clears and then sets `udp_last_error`, the name of the
// last socket error, which callers print; an interrupted call and a call
// that would block leave it null (receiving nothing is the normal end of a
// receiving pass).
#pragma once

#include <netinet/in.h>
#include <stdint.h>

enum {
    UDP_DEFAULT_PORT = 19800,
    UDP_MAX_DATAGRAM = 1023,
};

struct net_address {
    int length; // bytes of addr in use; 16 once resolved
    sockaddr_in addr;
    uint8_t pad[36 - 4 - sizeof(sockaddr_in)];
};

extern const char *udp_last_error;

// Resolves "host" or "host:port" (the part after the last ':' when it reads
// as a decimal number) into out; 1, or 0 when the host is not found.
int udp_resolve(net_address *out, const char *text, int default_port);
// A new non-blocking socket; -1 on failure (error text set).
int udp_open(void);
// A new non-blocking socket bound to host:port (servers; host null = any);
// -1 on failure.
int udp_open_bound(const char *host, int port);
// Bytes sent, or -1 on failure.
int udp_send(int sock, const void *bytes, int length, const net_address *to);
// Bytes received with the sender in from, or -1 when nothing is waiting
// (error text null) or on an error (error text set).
int udp_recv(int sock, void *buffer, int size, net_address *from);
// The port a socket is bound to (host order); 0 when unknown.
int udp_local_port(int sock);
// 1 when a and b are the same IPv4 address and port.
int udp_same_address(const net_address *a, const net_address *b);
void udp_close(int sock);
// Nothing to shut down on POSIX; kept for the shutdown order.
void udp_cleanup(void);
