// A network race on loopback: the built race server serving the built
// "rabbithill", and the real game joining it with --connect. The server's
// own track digest must match the game's, the race must start and states
// flow both ways, and a terminated game must tell the server it left.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "e2e_net.h"

namespace {

const double limit = 60;

} // namespace

class NetRace : public e2e_test {};

TEST_F(NetRace, GamesJoinRaceAndLeaveTheServer)
{
    e2e_server server;
    ASSERT_TRUE(
        e2e_server_start(&server, {"--track", "rabbithill", "--laps", "3", "--exit-after", "20"}))
        << e2e_server_log(&server);
    // The server found the track in the data folder and announces its digest.
    EXPECT_NE(e2e_server_log(&server).find("Track rabbithill"), std::string::npos)
        << e2e_server_log(&server);

    std::string target = e2e_server_target(&server);
    // Handshake, the track check and the race set-up of each game in turn;
    // the second is told of the first rider, who is already racing.
    const int games = 2;
    e2e_run run[games];
    for (int i = 0; i < games; i++) {
        e2e_net_prepare(&run[i], "");
        ASSERT_NE(
            e2e_launch(&run[i], {"--connect", target, "--nosound"}, "Sending track acknowledgment"),
            0u)
            << e2e_log(&run[i]);
        EXPECT_TRUE(e2e_wait_log(&run[i], "3 laps", limit)) << e2e_log(&run[i]);
        EXPECT_EQ(e2e_log(&run[i]).find("does not match"), std::string::npos) << e2e_log(&run[i]);
        EXPECT_TRUE(e2e_server_wait(&server, "racing", i + 1, limit)) << e2e_server_log(&server);
    }
    EXPECT_TRUE(e2e_wait_log(&run[1], "Sending bike acknowledgment 0", limit)) << e2e_log(&run[1]);
    // Each game's states reach the server, which relays them to the other.
    EXPECT_TRUE(e2e_server_wait(&server, "first state", games, limit)) << e2e_server_log(&server);
    EXPECT_TRUE(e2e_server_wait(&server, "receives the states of 1 other rider", games, limit))
        << e2e_server_log(&server);

    for (int i = 0; i < games; i++) {
        EXPECT_EQ(e2e_stop(&run[i], SIGTERM), 0) << e2e_stderr(&run[i]);
        EXPECT_NE(e2e_log(&run[i]).find("Disconnecting"), std::string::npos) << e2e_log(&run[i]);
    }
    EXPECT_TRUE(e2e_server_wait(&server, "dropped: disconnected", games, limit))
        << e2e_server_log(&server);
    for (int i = 0; i < games; i++)
        e2e_finish(&run[i]);
    e2e_server_finish(&server);
}
