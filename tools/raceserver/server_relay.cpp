// State relay: every 4th race tick each client in the race gets every
// state of every other racer that came since it was last sent one (two
// that came close together both go), as many states packets as the
// records need, or a time sync when there is nothing new.
#include "tools/raceserver/server.h"

#include <stdio.h>
#include <string.h>

static void begin_states(server_state *s, server_client *c, pkt_writer *w, uint8_t *b, int size)
{
    pkt_write_begin(w, b, size, NET_STATES);
    pkt_put_u32(w, s->race.id);
    pkt_put_u32(w, s->race.tick);
    pkt_put_u32(w, c->echo);
    pkt_put_u32(w, 0); // the record count, filled in when the packet is full
}

static void finish_states(server_state *s, server_client *c, pkt_writer *w, int count)
{
    uint8_t *n = w->bytes + 13;
    n[0] = (uint8_t)count;
    n[1] = n[2] = n[3] = 0;
    server_send(s, &c->addr, w);
    s->states_relayed += count;
}

static void send_time_sync(server_state *s, server_client *c)
{
    uint8_t b[16];
    pkt_writer w;
    pkt_write_begin(&w, b, sizeof b, NET_TIME_SYNC);
    pkt_put_u32(&w, s->race.id);
    pkt_put_u32(&w, s->race.tick);
    pkt_put_u32(&w, c->echo);
    server_send(s, &c->addr, &w);
}

void server_send_states(server_state *s, int slot)
{
    server_client *c = &s->clients[slot];
    uint8_t b[NET_MAX_TEXT];
    pkt_writer w;
    int count = 0, total = 0, riders = 0;
    for (int i = 0; i < SERVER_SLOTS; i++) {
        server_client *o = &s->clients[i];
        if (i == slot || !server_racer(s, i) || o->phase != SERVER_IN_RACE)
            continue;
        riders += o->state_count > 0 && o->state_ticks[o->state_count - 1] > c->sent_tick[i];
        for (int k = 0; k < o->state_count; k++) {
            if (o->state_ticks[k] <= c->sent_tick[i])
                continue;
            if (count == 0)
                begin_states(s, c, &w, b, sizeof b);
            pkt_put_u32(&w, (uint32_t)i | (uint32_t)o->ping << 6);
            pkt_put_u32(&w, o->state_ticks[k]);
            pkt_put_bytes(&w, o->states[k], NET_STATE_SIZE);
            c->sent_tick[i] = o->state_ticks[k];
            total++;
            if (++count == NET_MAX_RECORDS) {
                finish_states(s, c, &w, count);
                count = 0;
            }
        }
    }
    if (count > 0)
        finish_states(s, c, &w, count);
    if (total == 0) {
        send_time_sync(s, c);
        return;
    }
    if (!c->relay_noted)
        printf("Slot %d receives the states of %d other rider%s\n", slot, riders,
               riders == 1 ? "" : "s");
    c->relay_noted = 1;
}

void server_take_state(server_state *s, int slot, const uint8_t *p)
{
    server_client *c = &s->clients[slot];
    if (!server_racer(s, slot))
        return; // a watcher in warm-up sends none; anything else is not raced
    uint32_t seen = pkt_u32_at(p + 13), tick = pkt_u32_at(p + 17);
    if (seen && seen <= s->race.tick)
        c->ping = (int)(s->race.tick - seen);
    int n = c->state_count;
    if (n > 0 && tick <= c->state_ticks[n - 1])
        return; // late or repeated
    if (n == 0)
        printf("Slot %d first state at tick %u\n", slot, tick);
    if (n == SERVER_STATE_RING) {
        memmove(c->states, c->states + 1, sizeof c->states[0] * (SERVER_STATE_RING - 1));
        memmove(c->state_ticks, c->state_ticks + 1,
                sizeof c->state_ticks[0] * (SERVER_STATE_RING - 1));
        n--;
    }
    memcpy(c->states[n], p + 21, NET_STATE_SIZE);
    c->state_ticks[n] = tick;
    c->state_count = n + 1;
    c->echo = tick;
    if (server_race_dropped(s)) {
        c->offset_sum += (double)tick - (double)s->race.tick;
        c->offset_count++;
    }
}
