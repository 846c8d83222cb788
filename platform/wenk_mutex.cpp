// Locks over pthread mutexes.
#include "platform/wenk_mutex.h"

#include <pthread.h>
#include <stdlib.h>

struct wenk_mutex {
    pthread_mutex_t m;
};

wenk_mutex *wenk_mutex_create(void)
{
    wenk_mutex *m = (wenk_mutex *)malloc(sizeof *m);
    if (!m)
        return nullptr;
    // Recursive, so that a message pump run from inside a frame on the drawing
    // thread does not deadlock on the window-state lock it already holds.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int ok = pthread_mutex_init(&m->m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) {
        free(m);
        return nullptr;
    }
    return m;
}

void wenk_mutex_close(wenk_mutex *m)
{
    if (!m)
        return;
    pthread_mutex_destroy(&m->m);
    free(m);
}

void wenk_mutex_lock(wenk_mutex *m)
{
    if (m)
        pthread_mutex_lock(&m->m);
}

void wenk_mutex_unlock(wenk_mutex *m)
{
    if (m)
        pthread_mutex_unlock(&m->m);
}
