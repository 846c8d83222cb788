// Address texts and the empty receive.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "net/udp.h"

namespace {

TEST(Udp, ResolveTakesThePortAfterTheLastColon)
{
    struct row {
        const char *text;
        int ok, port;
    };
    // The first row names no port, so its 19800 has to come from the default passed to
    // udp_resolve.
    const row rows[] = {
        {"127.0.0.1", 1, 19800},
        {"127.0.0.1:20000", 1, 20000},
        {"127.0.0.1:abc", 0, 0},   // looked up whole, colon included
        {"127.0.0.1:99999", 0, 0}, // not a port
    };
    for (const row &r : rows) {
        net_address a;
        EXPECT_EQ(udp_resolve(&a, r.text, UDP_DEFAULT_PORT), r.ok) << r.text;
        // Checked for the refused rows too: the length is expected to be set even when resolving
        // fails.
        EXPECT_EQ(a.length, 16) << r.text;
        if (r.ok) {
            EXPECT_EQ(ntohs(a.addr.sin_port), r.port) << r.text;
            EXPECT_EQ(a.addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK)) << r.text;
        }
    }
}

TEST(Udp, EmptyReceiveHasNoErrorText)
{
    // Port 0 lets the system pick a free port, so this cannot clash with a port in use.
    int s = udp_open_bound("127.0.0.1", 0);
    ASSERT_GE(s, 0);
    char b[16];
    net_address from;
    EXPECT_EQ(udp_recv(s, b, sizeof b, &from), -1);
    // The -1 alone does not tell an empty socket from a failed receive; the null text does.
    EXPECT_EQ(udp_last_error, nullptr);
    udp_close(s);
}

} // namespace
