// The race server under load: protocol clients made from the game's own
// client code, racing on 127.0.0.1. Reports the states each client takes
// in per second against the states the others sent, the worst pair, the
// clients dropped, and the server's CPU time per state relayed.
//
//   bench_net --clients=16,40,64 --seconds=60   (the defaults; 1..64 clients)
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/net/net_load.h"

static void race_server_load(benchmark::State &state, int clients, double seconds)
{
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
    state.counters["possible_per_s_per_client"] = r.possible_per_client;
    state.counters["share"] = r.share;
    state.counters["min_pair_share"] = r.min_pair_share;
    state.counters["dropped"] = r.dropped + r.dropped_by_server;
    state.counters["server_cpu_share"] = r.server_cpu / r.seconds;
    state.counters["server_us_per_state"] =
        r.received > 0 ? r.server_cpu * 1e6 / (double)r.received : 0;
}

// The client counts of --clients=N[,N...] (1..64 each); empty when bad.
static std::vector<int> client_counts(const char *list)
{
    std::vector<int> out;
    for (const char *p = list; *p;) {
        char *end;
        long n = strtol(p, &end, 10);
        if (end == p || n < 1 || n > netload::SLOTS || (*end && *end != ','))
            return {};
        out.push_back((int)n);
        p = *end ? end + 1 : end;
    }
    return out;
}

int main(int argc, char **argv)
{
    const char *clients = "16,40,64";
    double seconds = 60;
    std::vector<char *> rest;
    for (int i = 0; i < argc; i++) {
        if (!strncmp(argv[i], "--clients=", 10))
            clients = argv[i] + 10;
        else if (!strncmp(argv[i], "--seconds=", 10))
            seconds = atof(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    std::vector<int> counts = client_counts(clients);
    if (counts.empty() || !(seconds > 0)) {
        fprintf(stderr, "bench_net: --clients takes counts 1..%d, --seconds a time\n",
                (int)netload::SLOTS);
        return 2;
    }
    for (int n : counts) {
        char name[64];
        snprintf(name, sizeof name, "BM_RaceServerLoad/%d/%g", n, seconds);
        benchmark::RegisterBenchmark(name, race_server_load, n, seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    int count = (int)rest.size();
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
