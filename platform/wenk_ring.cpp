// The 256-event queue: arrival order, new events dropped when full.
#include "platform/wenk_clock.h"
#include "platform/wenk_input.h"

// Stores input events in a fixed circular array: head is the oldest entry and count the number
// waiting, so the next free slot is (head + count) modulo the size. A push folds press or release
// into the code word as the WENK_EVENT_RELEASE bit, and a pop splits it out again. Nothing here
// takes a lock, so callers sharing a ring between threads must serialise their calls.
int wenk_event_ring_push(wenk_event_ring *ring, int code, int down, unsigned s, unsigned us)
{
    if (ring->count >= WENK_EVENT_RING_SIZE)
        return 0;
    int i = (ring->head + ring->count) % WENK_EVENT_RING_SIZE;
    ring->codes[i] = ((unsigned)code & ~WENK_EVENT_RELEASE) | (down ? 0u : WENK_EVENT_RELEASE);
    ring->seconds[i] = s;
    ring->microseconds[i] = us;
    ring->count++;
    return 1;
}

int wenk_event_ring_push_now(wenk_event_ring *ring, int code, int down)
{
    int s = 0, us = 0;
    wenk_time(&s, &us);
    return wenk_event_ring_push(ring, code, down, (unsigned)s, (unsigned)us);
}

int wenk_event_ring_pop_timed(wenk_event_ring *ring, int *code, int *down, unsigned *s,
                              unsigned *us)
{
    if (ring->count <= 0)
        return 0;
    int i = ring->head;
    unsigned c = ring->codes[i];
    if (code)
        *code = (int)(c & ~WENK_EVENT_RELEASE);
    if (down)
        *down = (c & WENK_EVENT_RELEASE) ? 0 : 1;
    if (s)
        *s = ring->seconds[i];
    if (us)
        *us = ring->microseconds[i];
    ring->head = (ring->head + 1) % WENK_EVENT_RING_SIZE;
    ring->count--;
    return 1;
}

int wenk_event_ring_pop(wenk_event_ring *ring, int *code, int *down)
{
    return wenk_event_ring_pop_timed(ring, code, down, nullptr, nullptr);
}

int wenk_event_ring_pop_before(wenk_event_ring *ring, int *code, int *down, unsigned s, unsigned us)
{
    if (ring->count <= 0)
        return 0;
    int i = ring->head;
    // Only the oldest event is tested; when it is too late it stays queued and holds back
    // everything behind it.
    if (!wenk_time_no_later(ring->seconds[i], ring->microseconds[i], s, us))
        return 0;
    return wenk_event_ring_pop_timed(ring, code, down, nullptr, nullptr);
}
