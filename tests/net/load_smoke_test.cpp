// A short run of the race server's load harness: a few protocol clients
// for a few seconds, every one racing, none dropped, each taking in the
// other riders' states as they are sent. The full load (up to 64 clients
// for a minute) is the benchmark bench/net/net_load_bench.cpp.
#include <gtest/gtest.h>

#include "tests/net/net_load.h"

TEST(ServerLoad, FewClientsEachTakeInTheOthersStates)
{
    netload::result r;
    ASSERT_TRUE(netload::run(4, 3.0, &r));
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.dropped_by_server, 0);
    // 32 states a second from each of the 3 others, and every one sent
    // arrives, give or take the few in flight at the span's ends.
    EXPECT_GT(r.min_pair_share, 0.95);
    EXPECT_GT(r.states_per_client, 3 * 20.0);
}
