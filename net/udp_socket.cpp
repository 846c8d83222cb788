// Non-blocking IPv4 UDP over POSIX sockets.
#include "net/udp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Wraps the socket calls so that callers see plain ints and an error name instead of errno. Both
// open functions end in a non-blocking descriptor that the caller owns and gives back through
// udp_close. Addresses come from udp_resolve or from the sender filled in by udp_recv, and go
// unchanged into udp_send. The error name is one global shared by all sockets, so it has to be
// read before the next call replaces it.
const char *udp_last_error;

// The error names callers print; would-block and interrupted give none.
static const char *udp_error_name(int err)
{
    static const struct {
        int code;
        const char *name;
    } names[] = {
        {EFAULT, "EFAULT"},
        {EINVAL, "EINVAL"},
        {EINPROGRESS, "EINPROGRESS"},
        {ENOTSOCK, "ENOTSOCK"},
        {EMSGSIZE, "EMSGSIZE"},
        {EOPNOTSUPP, "EOPNOTSUPP"},
        {ENETDOWN, "ENETDOWN"},
        {ENETRESET, "ENETRESET"},
        {ECONNRESET, "ECONNRESET"},
        {EISCONN, "EISCONN"},
        {ESHUTDOWN, "ESHUTDOWN"},
        {ETIMEDOUT, "ETIMEDOUT"},
        {ECONNREFUSED, "ECONNREFUSED"},
        {EBADF, "EBADF"},
        {ENETUNREACH, "ENETUNREACH"},
        {EHOSTUNREACH, "EHOSTUNREACH"},
    };
    // Both would-block codes are tested because POSIX lets them differ, though they are often
    // equal.
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK)
        return nullptr;
    for (const auto &n : names)
        if (n.code == err)
            return n.name;
    // An unlisted code still gives a non-null text, so it can't be mistaken for a call that would
    // block.
    return "Programmer too lazy error";
}

static int udp_lookup(net_address *out, const char *host, int port)
{
    addrinfo hints, *found = nullptr;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    // The hints limit results to IPv4, which is why the first one can be copied as a sockaddr_in.
    // A failed lookup sets no error name.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    memcpy(&out->addr, found->ai_addr, sizeof out->addr);
    freeaddrinfo(found);
    out->addr.sin_family = AF_INET;
    out->addr.sin_port = htons((uint16_t)port);
    return 1;
}

int udp_resolve(net_address *out, const char *text, int default_port)
{
    char host[256];
    udp_last_error = nullptr;
    memset(out, 0, sizeof *out);
    out->length = 16;
    if (!text || strlen(text) >= sizeof host)
        return 0;
    snprintf(host, sizeof host, "%s", text);
    int port = default_port;
    char *colon = strrchr(host, ':');
    // "host:8080" is cut to "host" with port 8080; in "host:abc" no number is read, so the text
    // stays whole and the default port applies.
    if (colon && sscanf(colon + 1, "%d", &port) == 1)
        *colon = 0;
    else
        port = default_port;
    // Must come before the lookup, whose 16-bit cast would turn 65536 into 0.
    if (port < 0 || port > 65535)
        return 0;
    return udp_lookup(out, host, port);
}

// Takes over the socket: on failure it is closed here, so callers just pass the result on.
static int udp_nonblocking(int sock)
{
    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
        // Read before close, which may change errno itself.
        udp_last_error = udp_error_name(errno);
        close(sock);
        return -1;
    }
    return sock;
}

int udp_open(void)
{
    udp_last_error = nullptr;
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        udp_last_error = udp_error_name(errno);
        return -1;
    }
    return udp_nonblocking(sock);
}

int udp_open_bound(const char *host, int port)
{
    net_address at;
    memset(&at, 0, sizeof at);
    at.length = 16;
    at.addr.sin_family = AF_INET;
    at.addr.sin_port = htons((uint16_t)port);
    at.addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Resolving before the socket exists leaves nothing to close when the host is not found. Port
    // 0 lets the system pick one, which udp_local_port then reports.
    if (host && !udp_lookup(&at, host, port))
        return -1;
    int sock = udp_open();
    if (sock < 0)
        return -1;
    if (bind(sock, (const sockaddr *)&at.addr, sizeof at.addr) < 0) {
        udp_last_error = udp_error_name(errno);
        close(sock);
        return -1;
    }
    return sock;
}

int udp_send(int sock, const void *bytes, int length, const net_address *to)
{
    udp_last_error = nullptr;
    ssize_t n =
        sendto(sock, bytes, (size_t)length, 0, (const sockaddr *)&to->addr, sizeof to->addr);
    if (n < 0) {
        udp_last_error = udp_error_name(errno);
        return -1;
    }
    return (int)n;
}

int udp_recv(int sock, void *buffer, int size, net_address *from)
{
    udp_last_error = nullptr;
    socklen_t len = sizeof from->addr;
    memset(from, 0, sizeof *from);
    // A datagram longer than size is cut and its rest lost. An empty datagram gives 0, so only -1
    // means that nothing was received.
    ssize_t n = recvfrom(sock, buffer, (size_t)size, MSG_DONTWAIT, (sockaddr *)&from->addr, &len);
    if (n < 0) {
        udp_last_error = udp_error_name(errno);
        return -1;
    }
    from->length = (int)len;
    return (int)n;
}

int udp_local_port(int sock)
{
    sockaddr_in at;
    socklen_t len = sizeof at;
    if (getsockname(sock, (sockaddr *)&at, &len) < 0)
        return 0;
    return ntohs(at.sin_port);
}

int udp_same_address(const net_address *a, const net_address *b)
{
    // Compares field by field, so padding and length play no part; both sides are in network
    // order, so no conversion is needed.
    return a->addr.sin_family == b->addr.sin_family && a->addr.sin_port == b->addr.sin_port &&
           a->addr.sin_addr.s_addr == b->addr.sin_addr.s_addr;
}

void udp_close(int sock)
{
    // Accepts the -1 of a failed open.
    if (sock >= 0)
        close(sock);
}

void udp_cleanup(void) {}
