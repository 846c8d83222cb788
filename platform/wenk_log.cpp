// The log file: chosen on the first message, stamped lines, flushed always.
#include "platform/wenk_log.h"

#include "platform/wenk_clock.h"
#include "platform/wenk_private.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LOGFILE_REQUEST "WENK_LOGFILE="
#define LOGFILE_REQUEST_LEN 13

struct log_state {
    FILE *file;
    int started;     // the first message has chosen the file (or none)
    int exit_hooked; // wenk_log_close is registered with atexit
    int debug_level;
    const char *last_error;
};

static log_state g_log = {nullptr, 0, 0, 0, "Unknown"};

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

// Opens path: ">>" appends, ">" or nothing truncates. A file that does not
// open leaves the run without a log, silently.
static void log_open(const char *path)
{
    const char *mode = "w";
    if (path[0] == '>' && path[1] == '>') {
        path += 2;
        mode = "a";
    } else if (path[0] == '>') {
        path += 1;
    }
    g_log.file = fopen(path, mode);
    if (!g_log.file)
        return;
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
    wenk_options_reset();
}

void wenk_error(const char *text)
{
    wenk_log("Error: %s\n", text);
    g_log.last_error = text;
}

const char *wenk_last_error(void) { return g_log.last_error; }

void wenk_set_debug_level(int level) { g_log.debug_level = level; }

int wenk_debug_level(void) { return g_log.debug_level; }
