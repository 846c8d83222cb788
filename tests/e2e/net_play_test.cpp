// Network races as players meet them: our race server on 127.0.0.1 and
// real games joined to it, each with a fresh per-user folder and a demo
// recording to read the race back, and an X server of its own. Players are
// steered by their keys from what their own view prints.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e_demo.h"
#include "e2e_fixture.h"
#include "e2e_net.h"

namespace {

const double limit = 120;
// A lap at the key rider's gentle pace, with time to back out of a bank.
const double ride_limit = 240;

// Each player's game has an X server, and so a keyboard, of its own: players
// can ride at the same time. The helpers that take the run find it there.
struct player {
    e2e_display screen;
    e2e_run run;
};

int count_in(const std::string &text, const char *part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

class NetPlay : public e2e_test {
protected:
    void TearDown() override
    {
        for (player &p : players)
            e2e_finish(&p.run);
        e2e_server_finish(&server);
        for (auto p = players.rbegin(); p != players.rend(); p++)
            e2e_display_close(&p->screen);
        e2e_test::TearDown();
    }
    void serve(const std::vector<std::string> &args)
    {
        ASSERT_TRUE(e2e_server_start(&server, args)) << e2e_server_log(&server);
    }
    // A player with the given settings lines, joined with --connect unless
    // connect is 0; extra options go to the game.
    player &join(const std::string &config, int connect = 1,
                 const std::vector<std::string> &extra = {})
    {
        players.emplace_back();
        player &p = players.back();
        EXPECT_TRUE(e2e_display_open(&p.screen, screen_w, screen_h)) << "Xvfb did not start";
        e2e_net_prepare(&p.run, "record=Yes\n" + config);
        p.run.display = p.screen.name;
        std::vector<std::string> args = {"--width", "160",       "--height",
                                         "120",     "--nosound", "--print-orientation"};
        if (connect) {
            args.push_back("--connect");
            args.push_back(e2e_server_target(&server));
        }
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_NE(e2e_launch(&p.run, args, "GL_VERSION"), 0u) << e2e_log(&p.run);
        return p;
    }
    void keys(player &p, const std::vector<std::string> &names)
    {
        EXPECT_TRUE(e2e_keys(&p.run, names));
    }
    // Types text into the field or line being edited.
    void type(player &p, const std::string &text) { keys(p, e2e_text_keys(text)); }
    // Types a line into the console and closes it again.
    void console(player &p, const std::string &line)
    {
        keys(p, {"t"});
        type(p, line);
        keys(p, {"Return", "Escape"});
    }
    // Rides the player along course until the server logs line, then out of
    // the others' way to park and waits there; without park (nobody else
    // rides) he lets go of the keys at once.
    int ride_until(player &p, int slot, const std::vector<e2e_gate> &course,
                   const std::string &line, const e2e_gate *park = nullptr)
    {
        int ok = e2e_ride(
            &p.run, p.run.window, course,
            [&] { return e2e_server_count(&server, line.c_str()) > 0; }, ride_limit, park);
        if (!ok) {
            // Where the rider went: one view line in every hundred.
            std::string out = ts_read_file(p.run.out_path), path;
            size_t at = 0;
            for (int n = 0; (at = out.find('\n', at)) != std::string::npos; at++)
                if (++n % 100 == 0)
                    path += out.substr(at + 1, 90) + "\n";
            ADD_FAILURE() << "slot " << slot << " did not get to \"" << line << "\"; its log:\n"
                          << e2e_log(&p.run) << "\nits path:\n"
                          << path;
        }
        return ok;
    }
    // Rides the player round the course until the server counts his finish.
    int ride_to_finish(player &p, int slot, const char *track, int laps,
                       const e2e_gate *park = nullptr)
    {
        return ride_until(p, slot, e2e_course(TRELVANE_DATA_DIR, track, laps),
                          "Slot " + std::to_string(slot) + " finished", park);
    }
    e2e_server server;
    std::deque<player> players; // references stay valid as players join
};

// Gate times the server logged: slot -> list of (gate, seconds after the drop).
std::map<int, std::vector<std::pair<int, double>>> server_gates(const std::string &log)
{
    std::map<int, std::vector<std::pair<int, double>>> out;
    size_t at = 0;
    for (size_t n; (n = log.find('\n', at)) != std::string::npos; at = n + 1) {
        int slot, gate;
        double t;
        if (sscanf(log.c_str() + at, "Slot %d gate %d at %lf s", &slot, &gate, &t) == 3)
            out[slot].push_back({gate, t});
    }
    return out;
}

// The per-gate times of "@results.txt", one list per finished rider in
// results order.
std::vector<std::vector<double>> result_gates(const std::string &results)
{
    std::vector<std::vector<double>> out;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t n; (n = results.find("\r\n", at)) != std::string::npos; at = n + 2)
        lines.push_back(results.substr(at, n - at));
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        int count;
        if (!lines[i].empty() || sscanf(lines[i + 1].c_str(), "%d", &count) != 1 ||
            lines[i + 1].find('|') != std::string::npos)
            continue;
        std::vector<double> gates;
        for (size_t k = i + 2; k < lines.size() && (int)gates.size() < count && !lines[k].empty();
             k++) {
            const char *p = lines[k].c_str();
            double t;
            int used;
            while (sscanf(p, "%lf%n", &t, &used) == 1) {
                gates.push_back(t);
                p += used;
            }
        }
        out.push_back(gates);
    }
    return out;
}

// The last gate drop the server announced, in race ticks; -1 when none.
int announced_gate_drop(const std::string &log)
{
    int drop = -1;
    for (size_t at = log.find("gate drop at tick "); at != std::string::npos;
         at = log.find("gate drop at tick ", at + 1))
        sscanf(log.c_str() + at, "gate drop at tick %d", &drop);
    return drop;
}

// The results rows' numbers in results order (the finished riders).
std::vector<std::string> result_numbers(const std::string &results)
{
    std::vector<std::string> out;
    size_t at = results.find("\r\n");
    at =
        at == std::string::npos ? at : results.find("\r\n", at + 2); // past the title and the heads
    for (size_t n;
         at != std::string::npos && (n = results.find("\r\n", at + 2)) != std::string::npos;
         at = n) {
        char number[16];
        if (sscanf(results.c_str() + at + 2, " %15s |", number) != 1 ||
            results.compare(at + 2, 2, "\r\n") == 0)
            break;
        out.push_back(number);
    }
    return out;
}

// The path a recorded rider rode, ft, over the whole recording.
float path_length(const e2e_demo &d, int rider)
{
    float sum = 0;
    for (size_t t = 1; t < d.ticks.size(); t++)
        sum += e2e_pose_distance(d.ticks[t - 1][rider], d.ticks[t][rider]);
    return sum;
}

int rider_numbered(const e2e_demo &d, const std::string &number)
{
    for (size_t i = 0; i < d.numbers.size(); i++)
        if (d.numbers[i] == number)
            return (int)i;
    return -1;
}

// Two players join before the drop; one chats to the other; both ride a
// lap. Each game holds the other as a replayed rider who moves, both
// start from the server's gate drop, and both games' results list the
// gate times the server took. Alice's Track setting names another track:
// she races the server's all the same.
TEST_F(NetPlay, TwoPlayersRaceEachOther)
{
    serve({"--track", "tinytrack", "--laps", "1", "--start-delay", "15", "--finish-wait", "600",
           "--results-time", "600", "--exit-after", "60"});
    player &bob = join("name=Bob\nnumber=22\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
    player &alice = join("name=Alice\nnumber=11\ntrack=rabbithill\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 1 racing", 1, limit)) << e2e_server_log(&server);
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 receives the states of 1 other rider", 1, limit))
        << e2e_server_log(&server);
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 1 receives the states of 1 other rider", 1, limit))
        << e2e_server_log(&server);
    for (player *p : {&bob, &alice}) {
        EXPECT_TRUE(e2e_wait_log(&p->run, "1 laps", limit)) << e2e_log(&p->run);
        EXPECT_EQ(e2e_log(&p->run).find("does not match"), std::string::npos) << e2e_log(&p->run);
    }

    e2e_wait(&alice.run, 2.5); // a chat line in the first 2 s of a run is refused
    console(alice, "hello from alice");
    EXPECT_TRUE(e2e_wait_log(&bob.run, "Alice: hello from alice", limit)) << e2e_log(&bob.run);
    EXPECT_TRUE(e2e_wait_log(&alice.run, "Alice: hello from alice", limit)) << e2e_log(&alice.run);

    // Both ride their lap at once: Bob first, Alice once he has passed the
    // third gate, so that they keep apart. Each pulls up past the line, off
    // to his own side of the course, out of the other's way.
    ASSERT_TRUE(e2e_server_wait(&server, "the gate drops", 1, limit)) << e2e_server_log(&server);
    ASSERT_EQ(e2e_course(TRELVANE_DATA_DIR, "tinytrack", 1).size(), 13u);
    const e2e_gate past_line[2] = {{455, 290, 8}, {455, 325, 8}};
    std::thread bob_rides([&] {
        EXPECT_TRUE(ride_to_finish(bob, 0, "tinytrack", 1, &past_line[0]))
            << e2e_server_log(&server);
    });
    EXPECT_TRUE(e2e_server_wait(&server, "Slot 0 gate 2 ", 1, ride_limit))
        << e2e_server_log(&server);
    EXPECT_TRUE(ride_to_finish(alice, 1, "tinytrack", 1, &past_line[1])) << e2e_server_log(&server);
    bob_rides.join();
    ASSERT_TRUE(e2e_server_wait(&server, "done (every racer finished)", 1, limit))
        << e2e_server_log(&server);

    // Each game made its results from its own gates and the server's.
    std::map<int, std::vector<std::pair<int, double>>> gates =
        server_gates(e2e_server_log(&server));
    const char *numbers[2] = {"22", "11"}; // slot 0, slot 1
    EXPECT_NE(e2e_server_log(&server).find("Slot 0 finished: 1 laps"), std::string::npos)
        << e2e_server_log(&server);
    EXPECT_NE(e2e_server_log(&server).find("Slot 1 finished: 1 laps"), std::string::npos)
        << e2e_server_log(&server);
    for (player *p : {&bob, &alice}) {
        std::string path = p->run.home + "/Trelvane/results.txt";
        for (int i = 0; i < limit * 10 && !e2e_file_exists(path); i++)
            e2e_wait(&p->run, 0.1);
        std::string results = ts_read_file(path);
        std::vector<std::string> order = result_numbers(results);
        std::vector<std::vector<double>> times = result_gates(results);
        ASSERT_EQ(order.size(), 2u) << results;
        ASSERT_EQ(times.size(), 2u) << results;
        for (int k = 0; k < 2; k++) {
            int slot = order[k] == numbers[0] ? 0 : 1;
            const auto &logged = gates[slot];
            ASSERT_EQ(times[k].size(), logged.size()) << results << e2e_server_log(&server);
            for (size_t g = 0; g < logged.size(); g++)
                EXPECT_NEAR(times[k][g], logged[g].second, 0.0015)
                    << "slot " << slot << " gate " << g;
        }
    }

    int drop = announced_gate_drop(e2e_server_log(&server));
    for (player *p : {&bob, &alice})
        EXPECT_EQ(e2e_stop(&p->run, SIGTERM), 0) << e2e_stderr(&p->run);
    // Each recording holds both riders from the server's gate drop, and the
    // other player rode in it.
    const char *other[2] = {"11", "22"};
    int k = 0;
    for (player *p : {&bob, &alice}) {
        e2e_demo d;
        ASSERT_TRUE(e2e_demo_read(e2e_demo_newest(p->run.home), TRELVANE_DATA_DIR, &d));
        EXPECT_EQ(d.track, "tinytrack");
        EXPECT_EQ(d.gate_drop, drop);
        ASSERT_EQ(d.riders, 2);
        int them = rider_numbered(d, other[k++]);
        ASSERT_GE(them, 0);
        EXPECT_GT(path_length(d, them), 300.0f) << "the other player stands still in the recording";
    }
    EXPECT_TRUE(e2e_server_wait(&server, "dropped: disconnected", 2, limit))
        << e2e_server_log(&server);
}

// A third player who joins after the drop watches in warm-up, sending
// nothing, for a minute without being dropped; a restart asked for from
// the Multiplayer screen starts the next race, which he races, and the
// two who raced before know his rider info in it.
TEST_F(NetPlay, LateJoinerWatchesThenRacesTheNextRace)
{
    serve({"--track", "tinytrack", "--laps", "1", "--start-delay", "6", "--results-time", "600",
           "--exit-after", "60"});
    player &ann = join("name=Ann\nnumber=11\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
    player &ben = join("name=Ben\nnumber=22\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 1 racing", 1, limit)) << e2e_server_log(&server);
    ASSERT_TRUE(e2e_server_wait(&server, "the gate drops", 1, limit)) << e2e_server_log(&server);
    player &cat = join("name=Cat\nnumber=33\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 2 in warm-up", 1, limit)) << e2e_server_log(&server);
    EXPECT_TRUE(e2e_wait_log(&cat.run, "1 laps", limit)) << e2e_log(&cat.run);
    e2e_wait(&cat.run, 60);
    EXPECT_EQ(e2e_server_count(&server, "Slot 2 dropped"), 0) << e2e_server_log(&server);
    EXPECT_EQ(e2e_log(&cat.run).find("Disconnected"), std::string::npos) << e2e_log(&cat.run);

    // Main menu, Multiplayer, Request Restart.
    keys(ann, {"Escape", "Down", "Down", "Down", "Down", "Return", "Down", "Down", "Return"});
    EXPECT_TRUE(e2e_wait_log(&ann.run, "Requesting restart", limit)) << e2e_log(&ann.run);
    ASSERT_TRUE(e2e_server_wait(&server, "started (a restart was asked for): 3 riders", 1, limit))
        << e2e_server_log(&server);
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 2 racing from gate", 1, limit))
        << e2e_server_log(&server);
    for (const char *line : {"Slot 0 racing from gate", "Slot 1 racing from gate"})
        EXPECT_TRUE(e2e_server_wait(&server, line, 2, limit)) << e2e_server_log(&server);
    e2e_wait(&ann.run, 3);
    for (player *p : {&ann, &ben, &cat})
        EXPECT_EQ(e2e_stop(&p->run, SIGTERM), 0) << e2e_stderr(&p->run);
    // The recording of the new race holds all three, Cat too.
    for (player *p : {&ann, &ben, &cat}) {
        e2e_demo d;
        ASSERT_TRUE(e2e_demo_read(e2e_demo_newest(p->run.home), TRELVANE_DATA_DIR, &d));
        EXPECT_EQ(d.riders, 3);
        EXPECT_GE(rider_numbered(d, "33"), 0) << e2e_log(&p->run);
    }
}

// The Multiplayer screen: Connect joins the server named in its Server
// field, Disconnect leaves it, and a local race started from a menu while
// connected leaves the server first and runs offline.
TEST_F(NetPlay, MultiplayerScreenConnectsAndDisconnects)
{
    serve({"--track", "tinytrack", "--laps", "1", "--exit-after", "60"});
    player &p = join("name=Menu\n", 0);
    keys(p,
         {"Down", "Down", "Down", "Down", "Return", "Down", "Down", "Down"}); // Multiplayer, Server
    type(p, e2e_server_target(&server));
    keys(p, {"Up", "Up", "Return"}); // Connect
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
    EXPECT_TRUE(e2e_wait_log(&p.run, "1 laps", limit)) << e2e_log(&p.run);

    keys(p, {"Escape", "Down", "Down", "Down", "Down", "Return", "Down", "Return"}); // Disconnect
    EXPECT_TRUE(e2e_server_wait(&server, "Slot 0 dropped: disconnected", 1, limit))
        << e2e_server_log(&server);
    EXPECT_TRUE(e2e_wait_log(&p.run, "Disconnected", limit)) << e2e_log(&p.run);

    keys(p, {"Return"}); // Connect again, from the same screen
    ASSERT_TRUE(e2e_server_wait(&server, "joined as Menu", 2, limit)) << e2e_server_log(&server);
    EXPECT_TRUE(e2e_wait_log(&p.run, "1 laps", limit)) << e2e_log(&p.run);
    e2e_wait(&p.run, 1);
    keys(p, {"Escape", "Return", "Down", "Return"}); // New Race, Start
    EXPECT_TRUE(e2e_server_wait(&server, "dropped: disconnected", 2, limit))
        << e2e_server_log(&server);
    // The local race is the Track setting's, offline: no online rule.
    EXPECT_TRUE(e2e_wait_log(&p.run, "Deallocating track", limit)) << e2e_log(&p.run);
    e2e_wait(&p.run, 3);
    EXPECT_EQ(e2e_log(&p.run).find("false start"), std::string::npos) << e2e_log(&p.run);
    EXPECT_EQ(e2e_stop(&p.run, SIGTERM), 0);
}

// The server stopped (SIGTERM) and then killed (SIGKILL) under two racing
// games: each game is offline within 5 s, told why, and its Multiplayer
// screen connects again to the new server the host starts on the same
// address.
TEST_F(NetPlay, GamesGoOfflineWhenTheServerStopsOrDies)
{
    const std::vector<std::string> args = {"--track",       "tinytrack", "--laps",       "1",
                                           "--start-delay", "600",       "--exit-after", "120"};
    serve(args);
    const int port = server.port;
    player &ann = join("name=Ann\nnumber=11\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
    player &ben = join("name=Ben\nnumber=22\n");
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 1 racing", 1, limit)) << e2e_server_log(&server);
    player *both[2] = {&ann, &ben};
    for (player *p : both)
        ASSERT_TRUE(e2e_wait_log(&p->run, "1 laps", limit)) << e2e_log(&p->run);
    struct round {
        int sig;
        const char *says;
        int type_target; // the Server field holds no target yet
    };
    const round rounds[] = {{SIGTERM, "Server shutting down", 1},
                            {SIGKILL, "Server not responding", 0}};
    for (const round &r : rounds) {
        SCOPED_TRACE(r.says);
        int before[2];
        for (int k = 0; k < 2; k++)
            before[k] = count_in(e2e_log(&both[k]->run), "Disconnected");
        auto start = std::chrono::steady_clock::now();
        e2e_server_stop(&server, r.sig);
        double took[2] = {-1, -1};
        for (double t = 0; t < limit && (took[0] < 0 || took[1] < 0);) {
            e2e_wait(&ann.run, 0.02);
            t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (int k = 0; k < 2; k++)
                if (took[k] < 0 && count_in(e2e_log(&both[k]->run), "Disconnected") > before[k])
                    took[k] = t;
        }
        for (int k = 0; k < 2; k++) {
            EXPECT_GE(took[k], 0) << e2e_log(&both[k]->run);
            EXPECT_LE(took[k], 5.0) << e2e_log(&both[k]->run);
            EXPECT_NE(e2e_log(&both[k]->run).find(r.says), std::string::npos)
                << e2e_log(&both[k]->run);
        }
        ASSERT_TRUE(e2e_server_start(&server, args, port)) << e2e_server_log(&server);
        for (int k = 0; k < 2; k++) {
            keys(*both[k], {"Escape", "Down", "Down", "Down", "Down", "Return"}); // Multiplayer
            if (r.type_target) {
                keys(*both[k], {"Down", "Down", "Down"}); // the Server field, cleared
                for (const char *key : {"Right", "BackSpace"})
                    keys(*both[k], std::vector<std::string>(16, key));
                type(*both[k], e2e_server_target(&server));
                keys(*both[k], {"Up", "Up", "Return"}); // Connect
            } else {
                keys(*both[k], {"Down", "Return"}); // Connect
            }
            std::string racing = "Slot " + std::to_string(k) + " racing";
            ASSERT_TRUE(e2e_server_wait(&server, racing.c_str(), 1, limit))
                << e2e_server_log(&server) << e2e_log(&both[k]->run);
        }
    }
}

// With fake lag and loss on what the client receives, a race still runs
// to its finish.
TEST_F(NetPlay, FakeLagAndLossStillRaceToTheFinish)
{
    serve({"--track", "tinytrack", "--laps", "1", "--start-delay", "6", "--results-time", "600",
           "--exit-after", "60"});
    player &p = join("name=Lossy\n", 1, {"--fake-lag", "100", "--fake-loss", "10"});
    ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
    ASSERT_TRUE(e2e_server_wait(&server, "the gate drops", 1, limit)) << e2e_server_log(&server);
    EXPECT_TRUE(ride_to_finish(p, 0, "tinytrack", 1)) << e2e_server_log(&server);
    EXPECT_TRUE(e2e_server_wait(&server, "done (every racer finished)", 1, limit))
        << e2e_server_log(&server);
    EXPECT_TRUE(e2e_wait_log(&p.run, "1 laps", 1)) << e2e_log(&p.run);
}

} // namespace
