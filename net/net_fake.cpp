// Fake network for received datagrams: a fixed lag and a loss rate.
#include <stdlib.h>
#include <string.h>

#include "net/net_private.h"

// Stands between the socket and the receiving pass, handing datagrams on late or dropping some at
// random. With lag and loss both zero it reads the socket directly. Otherwise each call drains the
// socket into the queue and then releases at most the oldest datagram. The queue is a permutation
// of slot pointers whose first lag_count entries are in use, so flushing only resets the count.
enum { FAKE_SLOTS = 1024, FAKE_BYTES = 1024 };

struct net_lag_slot {
    double receive_time;
    uint8_t data[FAKE_BYTES];
    int length;
    net_address sender;
};

static net_lag_slot lag_slots[FAKE_SLOTS];
static net_lag_slot *lag_queue[FAKE_SLOTS]; // oldest first; free slots after the queued
static int lag_count;
static int lag_ready;
static double fake_lag; // seconds
static int fake_loss;   // percent

void net_set_fake(int lag_ms, int loss_percent)
{
    fake_lag = lag_ms > 0 ? lag_ms / 1000.0 : 0.0;
    fake_loss = loss_percent < 0 ? 0 : (loss_percent > 100 ? 100 : loss_percent);
}

void net_fake_flush(void) { lag_count = 0; }

static void fake_setup(void)
{
    for (int i = 0; i < FAKE_SLOTS; i++)
        lag_queue[i] = &lag_slots[i];
    lag_ready = 1;
}

int net_fake_recv(int sock, uint8_t *buffer, net_address *from)
{
    if (fake_lag <= 0 && fake_loss <= 0)
        return udp_recv(sock, buffer, NET_MAX_TEXT, from);
    if (!lag_ready)
        fake_setup();
    double now = net_clock();
    while (lag_count < FAKE_SLOTS) {
        net_lag_slot *s = lag_queue[lag_count];
        int n = udp_recv(sock, s->data, FAKE_BYTES, &s->sender);
        if (n < 0)
            break;
        // A lost datagram leaves lag_count alone, so the next read overwrites its slot.
        if (rand() % 100 < fake_loss)
            continue;
        s->length = n;
        s->receive_time = now;
        lag_count++;
    }
    // With a lag of 0.1, a datagram stamped 5.0 leaves once the clock is past 5.1.
    if (lag_count == 0 || !(lag_queue[0]->receive_time + fake_lag < now))
        return -1;
    net_lag_slot *s = lag_queue[0];
    // The released slot goes to the tail, so no pointer is lost or doubled.
    memmove(&lag_queue[0], &lag_queue[1], sizeof lag_queue[0] * (FAKE_SLOTS - 1));
    lag_queue[FAKE_SLOTS - 1] = s;
    lag_count--;
    int n = s->length < NET_MAX_TEXT ? s->length : NET_MAX_TEXT;
    memcpy(buffer, s->data, (size_t)n);
    *from = s->sender;
    return n;
}
