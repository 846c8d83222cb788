// Every datagram the client receives, through the real receiving pass: a
// loopback socket plays the server, the client connects to it, and each
// datagram of the input (a 2-byte little-endian length, then its bytes) is
// sent to the client and handled by one pump.
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include "net/net.h"
#include "net/udp.h"
#include "tests/fuzz/fuzz_support.h"

static double clock_now;
static double game_clock(void) { return clock_now; }
static int listed(const char *) { return 1; }

// Takes whatever the client sent, so the server socket never fills.
static int drain(int server, net_address *client, int wait_ms)
{
    uint8_t b[2048];
    int got = 0;
    pollfd p = {server, POLLIN, 0};
    while (poll(&p, 1, got ? 0 : wait_ms) > 0 && udp_recv(server, b, sizeof b, client) >= 0)
        got = 1;
    return got;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int server = -1;
    fuzz_user_dir();
    if (server < 0) {
        server = udp_open_bound("127.0.0.1", 0);
        if (server < 0)
            return 0;
    }
    net_init();
    memset(&net_hook, 0, sizeof net_hook);
    net_hook.game_clock = game_clock;
    net_hook.track_listed = listed;
    clock_now = 5.0;
    char target[64];
    snprintf(target, sizeof target, "127.0.0.1:%d", udp_local_port(server));
    net_connect(target, nullptr);
    net_pump();
    net_address client;
    if (!drain(server, &client, 200)) {
        net_reset();
        return 0;
    }
    for (size_t at = 0; at + 2 <= size;) {
        size_t n = data[at] | data[at + 1] << 8;
        at += 2;
        if (n > size - at)
            n = size - at;
        udp_send(server, data + at, (int)n, &client);
        at += n;
        clock_now += 0.25;
        net_pump();
        drain(server, &client, 0);
    }
    net_reset();
    fuzz_quiet();
    return 0;
}
