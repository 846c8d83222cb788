// Locks: the window-state, input-queue and audio-queue locks. Recursive, so
// a message pump run from inside a frame on the drawing thread does not
// deadlock on the window-state lock it already holds. A null lock is no lock.
#pragma once

struct wenk_mutex;

// A new mutex, or null.
wenk_mutex *wenk_mutex_create(void);
void wenk_mutex_close(wenk_mutex *m);
void wenk_mutex_lock(wenk_mutex *m);
void wenk_mutex_unlock(wenk_mutex *m);
