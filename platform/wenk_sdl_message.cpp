// The message box: always on standard error and the log, on screen only when
// there is a display and nobody asked for silence.
#include "platform/wenk_log.h"

#include <SDL.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int message_box_can_show(void)
{
    if (getenv("TRELVANE_NO_MESSAGE_BOX"))
        return 0;
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (w && w[0]);
}

void wenk_message_box(const char *title, const char *format, ...)
{
    char text[WENK_MESSAGE_MAX + 1];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    size_t n = strlen(text);
    const char *end = n && text[n - 1] == '\n' ? "" : "\n";
    fprintf(stderr, "%s: %s%s", title, text, end);
    wenk_log("%s: %s%s", title, text, end);
    if (message_box_can_show())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
