// The race: its clock and gate drop, start gates, the finish as the game
// counts it, the race done and the next race.
//
// Gate indices count every gate passed in the race: passing gate
// firstlap - 1 completes lap 1, gate firstlap - 1 + k * normallap lap k + 1.
// A laps-only race ends with its last lap; a timed one, once its length in
// race ticks has passed, with the leader's current lap plus the laps. A
// rider finishes at the first lap line he crosses at or after the leader's
// finish.
#include "tools/raceserver/server.h"

#include <stdio.h>
#include <string.h>

int server_racer(const server_state *s, int slot)
{
    const server_client *c = &s->clients[slot];
    return c->phase >= SERVER_SETUP && c->gate < TRACK_NO_SLOT;
}

int server_race_dropped(const server_state *s)
{
    return s->race.running && s->race.tick > s->race.gate_drop;
}

static void clear_timing(server_client *c)
{
    c->gates_passed = 0;
    memset(c->gate_ticks, 0xff, sizeof c->gate_ticks); // -1
    c->finished = 0;
    c->offset_sum = 0;
    c->offset_count = 0;
    c->state_count = 0;
    c->echo = 0; // the last race's ticks mean nothing in this one
    c->last_gate_tick = -1;
    c->relay_noted = 0;
}

// The n-th start gate handed out: every other gate of the first row, then
// the ones between, then the rows behind, so neighbours at the start stand
// apart while there is room.
static int nth_gate(const server_config *cfg, int n)
{
    int g = cfg->start_gates, even = (g + 1) / 2;
    if (g < 2 || n >= g)
        return n;
    return n < even ? 2 * n : 2 * (n - even) + 1;
}

void server_new_race(server_state *s, const char *why)
{
    server_race &r = s->race;
    r.number++;
    r.id++;
    r.tick = 1;
    r.gate_drop = (uint32_t)(s->cfg->start_delay * 128.0);
    r.final_lap = s->cfg->length_ticks > 0 ? 0 : s->cfg->laps;
    r.leader_finish = 0;
    r.done = 0;
    r.running = 1;
    int gate = 0;
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        if (c->phase < SERVER_SETUP)
            continue;
        c->gate = nth_gate(s->cfg, gate++);
        clear_timing(c);
    }
    printf("Race %u started (%s): %d rider%s, gate drop at tick %u\n", r.id, why, gate,
           gate == 1 ? "" : "s", r.gate_drop);
}

void server_announce_again(server_state *s, const char *why)
{
    s->race.id++;
    printf("Race %u set up again (%s)\n", s->race.id, why);
}

int server_gate_for_newcomer(server_state *s)
{
    if (!s->race.running || s->race.done || server_race_dropped(s))
        return TRACK_NO_SLOT;
    for (int n = 0; n < TRACK_NO_SLOT; n++) {
        int g = nth_gate(s->cfg, n), used = 0;
        for (int i = 0; i < SERVER_SLOTS && !used; i++)
            used = server_racer(s, i) && s->clients[i].gate == g;
        if (!used)
            return g;
    }
    return TRACK_NO_SLOT;
}

static int laps_completed(const server_config *cfg, int gates)
{
    if (cfg->first_lap_gates <= 0 || gates < cfg->first_lap_gates || cfg->normal_lap_gates <= 0)
        return 0;
    return (gates - cfg->first_lap_gates) / cfg->normal_lap_gates + 1;
}

// The gate index of the line that ends lap n (n >= 1).
static int lap_line(const server_config *cfg, int n)
{
    return cfg->first_lap_gates - 1 + cfg->normal_lap_gates * (n - 1);
}

static int gate_tick(const server_client *c, int gate)
{
    return gate >= 0 && gate < c->gates_passed && gate < SERVER_GATES ? c->gate_ticks[gate] : -1;
}

// The racer ahead: most gates, then the earlier last gate; -1 for none.
static int leader(const server_state *s)
{
    int best = -1;
    for (int i = 0; i < SERVER_SLOTS; i++) {
        if (!server_racer(s, i))
            continue;
        const server_client *c = &s->clients[i], *b = best >= 0 ? &s->clients[best] : nullptr;
        if (!b || c->gates_passed > b->gates_passed ||
            (c->gates_passed == b->gates_passed &&
             gate_tick(c, c->gates_passed - 1) < gate_tick(b, b->gates_passed - 1)))
            best = i;
    }
    return best;
}

static void check_finishes(server_state *s)
{
    server_race &r = s->race;
    const server_config *cfg = s->cfg;
    if (cfg->first_lap_gates <= 0 || cfg->normal_lap_gates <= 0)
        return;
    int lead = leader(s);
    if (lead < 0)
        return;
    if (r.final_lap == 0 && r.tick >= (uint32_t)cfg->length_ticks)
        r.final_lap = laps_completed(cfg, s->clients[lead].gates_passed) + cfg->laps + 1;
    if (r.final_lap <= 0)
        return;
    if (!r.leader_finish) {
        int t = gate_tick(&s->clients[lead], lap_line(cfg, r.final_lap));
        if (t < 0)
            return;
        r.leader_finish = (uint32_t)t;
    }
    // Before his first lap line a rider's last line is gate 0, the start.
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *c = &s->clients[i];
        int laps = laps_completed(cfg, c->gates_passed);
        if (!server_racer(s, i) || c->finished || c->gates_passed < 1)
            continue;
        int t = gate_tick(c, laps > 0 ? lap_line(cfg, laps) : 0);
        if (t >= 0 && (uint32_t)t >= r.leader_finish) {
            c->finished = 1;
            printf("Slot %d finished: %d laps, %.3f s\n", i, laps, (t - (int)r.gate_drop) / 128.0);
        }
    }
}

// Why a gate report cannot be true, or null. A rider passes gates only
// after the drop, in race ticks that follow his last report and do not
// run ahead of the race clock, and only a gate the game's own gate pass
// can count from where he is: from three back (a gate he missed) to two
// ahead (past gates he missed) of his next.
static const char *gate_refusal(const server_state *s, const server_client *c, int gate, int tick)
{
    const server_race &r = s->race;
    if (!server_race_dropped(s) || tick < (int)r.gate_drop)
        return "before the gate drop";
    if (gate < 0 || gate >= SERVER_GATES || gate < c->gates_passed - 3 ||
        gate > c->gates_passed + 2)
        return "not a gate he can pass next";
    if ((int64_t)tick > (int64_t)r.tick + SERVER_CLOCK_SLACK)
        return "ahead of the race clock";
    if (tick < c->last_gate_tick)
        return "before his last gate";
    return nullptr;
}

int server_take_gate(server_state *s, int slot, int gate, int tick)
{
    server_client *c = &s->clients[slot];
    if (!server_racer(s, slot))
        return 0;
    const char *why = gate_refusal(s, c, gate, tick);
    if (why) {
        server_note(s, SERVER_NOTE_GATE, &c->addr, "Slot %d gate %d refused: %s\n", slot, gate,
                    why);
        return 0;
    }
    c->gate_ticks[gate] = tick;
    c->last_gate_tick = tick;
    // As the game counts: the gates after it are still to pass, also when
    // he went back for one he missed.
    for (int g = gate + 1; g < c->gates_passed; g++)
        c->gate_ticks[g] = -1;
    c->gates_passed = gate + 1;
    printf("Slot %d gate %d at %.3f s\n", slot, gate, (tick - (int)s->race.gate_drop) / 128.0);
    check_finishes(s);
    return 1;
}

// One line for the race that is done: who finished and how each racer's
// clock stood against the race clock after the drop.
static void report_done(server_state *s, const char *why)
{
    char line[1024];
    int used = snprintf(line, sizeof line, "Race %u done (%s):", s->race.id, why);
    for (int i = 0; i < SERVER_SLOTS && used < (int)sizeof line - 80; i++) {
        const server_client *c = &s->clients[i];
        if (!server_racer(s, i))
            continue;
        double offset = c->offset_count ? c->offset_sum / c->offset_count : 0;
        used +=
            snprintf(line + used, sizeof line - used, " slot %d %s %d gates, clock %+.2f ticks;", i,
                     c->finished ? "finished" : "out", c->gates_passed, offset);
    }
    printf("%s\n", line);
}

// Why the race is done, or null while it goes on.
static const char *done_reason(const server_state *s)
{
    const server_race &r = s->race;
    int racers = 0, finished = 0;
    for (int i = 0; i < SERVER_SLOTS; i++)
        if (server_racer(s, i)) {
            racers++;
            finished += s->clients[i].finished;
        }
    if (racers == 0)
        return "no racer left";
    if (finished == racers)
        return "every racer finished";
    if (r.leader_finish && r.tick >= r.leader_finish &&
        r.tick - r.leader_finish >= (uint32_t)(s->cfg->finish_wait * 128.0))
        return "the others' time after the winner is up";
    if (server_race_dropped(s) && r.tick - r.gate_drop >= (uint32_t)(s->cfg->race_limit * 128.0))
        return "its time limit";
    return nullptr;
}

static int anyone(const server_state *s)
{
    for (const server_client &c : s->clients)
        if (c.phase >= SERVER_SETUP)
            return 1;
    return 0;
}

void server_race_tick(server_state *s, double now)
{
    server_race &r = s->race;
    if (!r.running)
        return;
    r.tick++;
    if (!r.done) {
        if (r.tick == r.gate_drop + 1)
            printf("Race %u: the gate drops\n", r.id);
        const char *why = done_reason(s);
        if (!why)
            return;
        report_done(s, why);
        r.done = 1;
        r.done_time = now;
        // Nobody raced it: whoever is watching need not wait for results.
        if (strcmp(why, "no racer left") == 0)
            r.done_time = now - s->cfg->results_time;
    }
    if (now - r.done_time < s->cfg->results_time)
        return;
    if (anyone(s))
        server_new_race(s, "the last race is done");
    else
        r.running = 0;
}
