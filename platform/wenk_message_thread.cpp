// The message thread of the option "threaded": it creates the window,
// handles the window system's events as they come (so input is stamped when
// it happens, not when the frame loop next looks), switches display modes
// and finally destroys the window. The opening thread keeps the GL context
// and draws; it waits here only while the thread starts and ends.
#include "platform/wenk_log.h"
#include "platform/wenk_private.h"

#include <pthread.h>
#include <stdlib.h>

// How long the thread waits for an event before looking at the close flag
// and a requested mode switch again.
#define MESSAGE_WAIT_MS 10

enum { THREAD_STARTING, THREAD_RUNNING, THREAD_DONE };

struct wenk_message_thread {
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int state; // THREAD_*, under lock
};

static void thread_set_state(wenk_message_thread *t, int state)
{
    pthread_mutex_lock(&t->lock);
    t->state = state;
    pthread_cond_broadcast(&t->changed);
    pthread_mutex_unlock(&t->lock);
}

static int thread_wait_state(wenk_message_thread *t, int not_state)
{
    pthread_mutex_lock(&t->lock);
    while (t->state == not_state)
        pthread_cond_wait(&t->changed, &t->lock);
    int state = t->state;
    pthread_mutex_unlock(&t->lock);
    return state;
}

static void *message_thread_main(void *arg)
{
    wenk_window *w = (wenk_window *)arg;
    wenk_message_thread *t = w->thread;
    if (wenk_window_create(w)) {
        thread_set_state(t, THREAD_RUNNING);
        while (!wenk_window_closing(w)) {
            wenk_backend_wait(w, MESSAGE_WAIT_MS);
            wenk_window_pump(w);
            // A window manager may grant a size later than the event that
            // named it, or never: the frames follow the real one.
            wenk_window_sync_size(w);
        }
    }
    wenk_window_destroy(w);
    thread_set_state(t, THREAD_DONE);
    return nullptr;
}

static void thread_free(wenk_window *w)
{
    pthread_cond_destroy(&w->thread->changed);
    pthread_mutex_destroy(&w->thread->lock);
    free(w->thread);
    w->thread = nullptr;
}

int wenk_message_thread_start(wenk_window *w)
{
    wenk_message_thread *t = (wenk_message_thread *)calloc(1, sizeof *t);
    if (!t) {
        wenk_error("Can't create thread!\n");
        return 0;
    }
    pthread_mutex_init(&t->lock, nullptr);
    pthread_cond_init(&t->changed, nullptr);
    t->state = THREAD_STARTING;
    w->thread = t;
    wenk_log("Starting message processing thread\n");
    // The default stack: the window system's and GL libraries need far more
    // than a message loop of its own would.
    if (pthread_create(&t->thread, nullptr, message_thread_main, w) != 0) {
        wenk_error("Can't create thread!\n");
        thread_free(w);
        return 0;
    }
    if (thread_wait_state(t, THREAD_STARTING) == THREAD_DONE) {
        pthread_join(t->thread, nullptr);
        thread_free(w);
        return 0;
    }
    return 1;
}

void wenk_message_thread_stop(wenk_window *w)
{
    wenk_message_thread *t = w->thread;
    if (!t)
        return;
    wenk_log("Setting close flag\n");
    __atomic_store_n(&w->close_flag, 1, __ATOMIC_SEQ_CST);
    thread_wait_state(t, THREAD_RUNNING);
    pthread_join(t->thread, nullptr);
    wenk_log("Message processing thread done\n");
    thread_free(w);
}
