// Loopback helpers for the network tests: a hand-driven game clock and a
// bare socket that plays the server's part.
#pragma once

#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "base/util.h"
#include "net/net.h"

namespace nettest {

inline double clock_now;
inline double game_clock(void) { return clock_now; }

// Waits at most 500 ms for one datagram; its bytes, or empty.
inline std::vector<uint8_t> receive(int sock, net_address *from)
{
    pollfd p = {sock, POLLIN, 0};
    std::vector<uint8_t> b(2048);
    if (poll(&p, 1, 500) <= 0)
        return {};
    int n = udp_recv(sock, b.data(), (int)b.size(), from);
    b.resize(n > 0 ? (size_t)n : 0);
    return b;
}

inline std::vector<uint8_t> words(int type, std::vector<uint32_t> w, const char *text = "")
{
    std::vector<uint8_t> b(1 + 4 * w.size(), 0);
    b[0] = (uint8_t)type;
    for (size_t i = 0; i < w.size(); i++)
        for (int k = 0; k < 4; k++)
            b[1 + 4 * i + k] = (uint8_t)(w[i] >> (8 * k));
    b.insert(b.end(), text, text + strlen(text));
    return b;
}

// 1 when a console line contains text.
inline int console_has(const char *text)
{
    for (const auto &line : util_console.lines)
        if (strstr(line, text))
            return 1;
    return 0;
}

}  // namespace nettest
