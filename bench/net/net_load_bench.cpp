// The race server under load: 40 protocol clients made from the game's
// own client code, racing for 60 s on 127.0.0.1. Reports the states each
// client takes in per second, the slowest sender as the slowest receiver
// sees it, clients dropped, and the server's CPU time per state relayed.
#include <benchmark/benchmark.h>

#include "tests/net/net_load.h"

static void BM_RaceServerLoad(benchmark::State &state)
{
    int clients = (int)state.range(0);
    double seconds = (double)state.range(1);
    netload::result r = {};
    for (auto _ : state) {
        if (!netload::run(clients, seconds, &r)) {
            state.SkipWithError("the clients did not all get to racing");
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["clients"] = r.clients;
    state.counters["states_per_s_per_client"] = r.states_per_client;
    state.counters["slowest_pair_per_s"] = r.min_pair_rate;
    state.counters["dropped"] = r.dropped + r.dropped_by_server;
    state.counters["server_cpu_s"] = r.server_cpu;
    state.counters["server_cpu_share"] = r.server_cpu / r.seconds;
    state.counters["server_us_per_state"] =
        r.received > 0 ? r.server_cpu * 1e6 / (double)r.received : 0;
}
BENCHMARK(BM_RaceServerLoad)
    ->Args({40, 60})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
