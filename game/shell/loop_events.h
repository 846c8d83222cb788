// The input events of one fixed step: the platform queues them with time
// stamps, and each step takes those stamped no later than its own moment,
// so a long frame's steps see their keys in the order they came.
#pragma once

// A source hands out the oldest queued event: any
// (all = 1) or only one stamped no later than (s, us); 1 when it gave one.
typedef int (*loop_event_source)(void *ctx, int all, unsigned s, unsigned us, int *code, int *down);
// Takes the events of the step whose wall-clock moment is given (now = the
// frame's time: a step at or past it takes everything queued) and hands
// each to handle; returns how many were taken.
int loop_take_events(double moment, double now, loop_event_source source, void *ctx,
                     void (*handle)(int code, int down));
