// Handing one step the input events stamped no later than its moment.
#include "game/shell/loop_events.h"

#include <math.h>

int loop_take_events(double moment, double now, loop_event_source source, void *ctx,
                     void (*handle)(int code, int down))
{
    double whole = floor(moment);
    unsigned s = (unsigned)whole;
    unsigned us = (unsigned)((moment - whole) * 1e6);
    int all = moment >= now, code, down, n = 0;
    while (source(ctx, all, s, us, &code, &down)) {
        handle(code, down);
        n++;
    }
    return n;
}
