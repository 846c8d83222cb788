// The console ring: every message line goes to the log and to the ring of
// the last 1000 lines; the newest few show on screen for at least 2 s.
#include "base/util_console.h"

#include <string.h>

#include "platform/wenk.h"

console_ring util_console;

static const double *console_clock;

void util_console_clear(void) { memset(&util_console, 0, sizeof util_console); }

void util_console_set_clock(const double *game_clock) { console_clock = game_clock; }

int util_console_print(const char *text)
{
    size_t n = strlen(text);
    if (n > 0 && text[n - 1] == '\n')
        wenk_log("%s", text);
    else
        wenk_log("%s\n", text);

    char *line = util_console.lines[util_console.next];
    util_console.next = (util_console.next + 1) % CONSOLE_LINES;
    memset(line, 0, CONSOLE_LINE_SIZE);
    memcpy(line, text, n < CONSOLE_LINE_SIZE - 1 ? n : CONSOLE_LINE_SIZE - 1);

    if (util_console.notice_count < CONSOLE_MAX_NOTICES)
        util_console.notice_count++;
    util_console.notice_expiry = (console_clock ? *console_clock : 0.0) + 2.0;
    return util_console.notice_count;
}
