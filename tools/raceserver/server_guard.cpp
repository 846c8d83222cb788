// Limits per IPv4 address: the slots it holds and its wrong passwords.
#include "tools/raceserver/server.h"

int server_address_slots(const server_state *s, const net_address *from)
{
    int n = 0;
    for (const server_client &c : s->clients)
        n += c.phase != SERVER_FREE && c.addr.addr.sin_addr.s_addr == from->addr.sin_addr.s_addr;
    return n;
}

// The address's record, made when it has none; null when every record
// is in use by an address that guessed within the last minute.
static server_guess_record *guess_record(server_state *s, uint32_t ip)
{
    server_guess_record *free_one = nullptr;
    for (server_guess_record &g : s->guesses) {
        if (g.ip && s->tick - g.since >= SERVER_PASSWORD_TICKS)
            g.ip = 0; // its minute is over
        if (g.ip == ip)
            return &g;
        if (!g.ip && !free_one)
            free_one = &g;
    }
    if (!free_one)
        return nullptr;
    free_one->ip = ip;
    free_one->since = s->tick;
    free_one->wrong = 0;
    return free_one;
}

int server_password_may_try(server_state *s, const net_address *from)
{
    const server_guess_record *g = guess_record(s, from->addr.sin_addr.s_addr);
    return g && g->wrong < SERVER_PASSWORD_TRIES;
}

void server_password_wrong(server_state *s, const net_address *from)
{
    server_guess_record *g = guess_record(s, from->addr.sin_addr.s_addr);
    if (g)
        g->wrong++;
}
