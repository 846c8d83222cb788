// The log file: chosen on the first message, stamped lines, flushed always.
#include "platform/wenk_log.h"

#include "platform/wenk_clock.h"
#include "platform/wenk_private.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define LOGFILE_REQUEST "WENK_LOGFILE="
#define LOGFILE_REQUEST_LEN 13

struct log_state {
    FILE *file;
    int started;     // the first message has chosen the file (or none)
    int exit_hooked; // wenk_log_close is registered with atexit
    int debug_level;
    const char *last_error;
    char failure[1024]; // why the chosen log file did not open, "" when it did
};

static log_state g_log = {nullptr, 0, 0, 0, "Unknown", ""};

int wenk_log_format_stamp(char *out, size_t size, int s, int us)
{
    int n =
        snprintf(out, size, "[%d:%02d:%02d.%02d] ", s / 3600, (s / 60) % 60, s % 60, us / 10000);
    return n > 0 && (size_t)n < size ? n : 0;
}

static int log_write(const char *format, va_list ap)
{
    if (!g_log.file)
        return 0;
    int s = 0, us = 0;
    char stamp[48];
    wenk_time(&s, &us);
    if (wenk_log_format_stamp(stamp, sizeof stamp, s, us))
        fputs(stamp, g_log.file);
    vfprintf(g_log.file, format, ap);
    return fflush(g_log.file);
}

static int log_write_line(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = log_write(format, ap);
    va_end(ap);
    return r;
}

// Opens path as the game opens its data files: a regular file only, never
// through a symbolic link, and without blocking on a FIFO or a device that
// stands in its place (a FIFO with no reader refuses a non-blocking writer).
// Truncation waits until the file is known to be regular. The file, or null
// with errno set.
static FILE *log_open_regular(const char *path, int append)
{
    int fd = open(path,
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (append ? O_APPEND : 0),
                  0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int fl;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    if ((fl = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 ||
        (!append && ftruncate(fd, 0) != 0)) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    FILE *f = fdopen(fd, append ? "a" : "w");
    if (!f)
        close(fd);
    return f;
}

// Opens path: ">>" appends, ">" or nothing truncates. A file that does not
// open leaves the run without a log; that is said on standard error, the one
// place left to say it, and kept for wenk_log_failure.
static void log_open(const char *path)
{
    int append = 0;
    if (path[0] == '>' && path[1] == '>') {
        path += 2;
        append = 1;
    } else if (path[0] == '>') {
        path += 1;
    }
    g_log.file = log_open_regular(path, append);
    if (!g_log.file) {
        const char *why = errno == ELOOP                      ? "it is a symbolic link"
                          : errno == EINVAL || errno == ENXIO ? "it is not a regular file"
                                                              : strerror(errno);
        snprintf(g_log.failure, sizeof g_log.failure, "Can't open the log file '%.900s': %s", path,
                 why);
        fprintf(stderr, "%s\n", g_log.failure);
        return;
    }
    if (!g_log.exit_hooked) {
        g_log.exit_hooked = 1;
        atexit(wenk_log_close);
    }
    log_write_line("Logfile \"%s\" opened\n", path);
    log_write_line("WENK 0.31\n");
}

// The first message decides the log file. The request is recognised on the
// formatted text, so wenk_log("WENK_LOGFILE=%s", path) works as well as a
// path passed as the format itself.
static int log_start(const char *format, va_list ap)
{
    char first[1024];
    va_list copy;
    va_copy(copy, ap);
    vsnprintf(first, sizeof first, format, copy);
    va_end(copy);
    g_log.started = 1;
    int request = strncmp(first, LOGFILE_REQUEST, LOGFILE_REQUEST_LEN) == 0;
    const char *path = getenv("WENK_LOGFILE");
    if (!path && request)
        path = first + LOGFILE_REQUEST_LEN;
    if (path && path[0])
        log_open(path);
    return request ? 0 : log_write(format, ap);
}

int wenk_log(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = g_log.started ? log_write(format, ap) : log_start(format, ap);
    va_end(ap);
    return r;
}

void wenk_log_close(void)
{
    if (g_log.file)
        fclose(g_log.file);
    g_log.file = nullptr;
}

void wenk_log_reset(void)
{
    wenk_log_close();
    g_log.started = 0;
    g_log.last_error = "Unknown";
    g_log.failure[0] = 0;
    wenk_options_reset();
}

void wenk_error(const char *text)
{
    wenk_log("Error: %s\n", text);
    g_log.last_error = text;
}

const char *wenk_last_error(void) { return g_log.last_error; }

const char *wenk_log_failure(void) { return g_log.failure[0] ? g_log.failure : nullptr; }

void wenk_set_debug_level(int level) { g_log.debug_level = level; }

int wenk_debug_level(void) { return g_log.debug_level; }
