// Every datagram the client receives, through the real receiving pass: a
// loopback socket plays the server, the client connects to it, and each
// datagram of the input (a 2-byte little-endian length, then its bytes) is
// sent to the client and handled by one pump. The client is wired as the
// game wires it: a race set-up from the server loads the builder's
// "tinytrack", the one track listed, and creates the riders.
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include "game/rules/race.h"
#include "game/shell/shell_run.h"
#include "net/net.h"
#include "net/udp.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"
#include "tests/support/ts_wiring.h"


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
        if (server < 0 || !fuzz_world_open())
            return 0;
        ts_list_tracks({"tinytrack"});
        ts_wire();
    }
    net_init();
    double &clock_now = shell.loop.time.game_clock;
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
    race_free_riders();
    fuzz_quiet();
    return 0;
}
