// The millisecond clock and the sleep that lands just past its deadline.
#include "platform/wenk_clock.h"

#include <sched.h>
#include <stdint.h>
#include <time.h>

static int64_t clock_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int wenk_time(int *s, int *us)
{
    int64_t ms = clock_ms();
    if (s)
        *s = (int)(ms / 1000);
    if (us)
        *us = (int)(ms % 1000) * 1000;
    return 1;
}

int wenk_time_no_later(unsigned s, unsigned us, unsigned S, unsigned US)
{
    return s < S || (s == S && (uint32_t)(US - us) < 0x80000000u);
}

int wenk_sleep(int s, int us, int *late_s, int *late_us)
{
    if (s < 0)
        s = 0;
    if (us < 0)
        us = 0;
    int64_t start_us = clock_ms() * 1000;
    int64_t deadline = start_us + (int64_t)s * 1000000 + us;
    int64_t n = (int64_t)s * 1000 + us / 1000;
    // The system sleep may overshoot by a tick: sleep one millisecond short and
    // close the gap by yielding.
    int64_t sleep_ms = n > 1 ? n - 1 : n;
    if (sleep_ms > 0) {
        struct timespec ts = {(time_t)(sleep_ms / 1000), (long)(sleep_ms % 1000) * 1000000};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    int64_t now = clock_ms() * 1000;
    while (now <= deadline) {
        sched_yield();
        now = clock_ms() * 1000;
    }
    int64_t late = now - deadline;
    if (late_s)
        *late_s = (int)(late / 1000000);
    if (late_us)
        *late_us = (int)(late % 1000000);
    return 1;
}
