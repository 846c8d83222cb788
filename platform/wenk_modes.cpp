// The display-mode list (desktop mode first, then every other usable mode
// once) and the rule that picks a full-screen mode for a requested size.
#include "platform/wenk_log.h"
#include "platform/wenk_private.h"

#include <stdlib.h>

// Gathers the modes the backend reports into one table and picks a full-screen mode from such a
// table. wenk_list_modes builds the table once and hands out the same pointer afterwards, so
// callers must not free it. An all-zero row marks the end, and wenk_choose_mode relies on it to
// stop.
#define MODE_LIST_MAX 256

static wenk_display_mode *g_modes = nullptr;

static int mode_bits_usable(int bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

static int mode_listed(const wenk_display_mode *list, int n, const wenk_display_mode *m)
{
    // The refresh rate is not compared, so a size offered at several rates is kept once.
    for (int i = 0; i < n; i++)
        if (list[i].width == m->width && list[i].height == m->height && list[i].bits == m->bits)
            return 1;
    return 0;
}

static int modes_build(wenk_display_mode *list)
{
    int n = 0;
    wenk_display_mode m;
    if (!wenk_backend_start())
        return 0;
    if (wenk_backend_desktop_mode(&m)) {
        int ok = mode_bits_usable(m.bits);
        wenk_log("Registry mode is %dx%dx%d@%dhz%s\n", m.width, m.height, m.bits,
                 wenk_backend_desktop_hz(), ok ? "" : " (ignored)");
        if (ok)
            list[n++] = m;
    }
    int count = wenk_backend_mode_count();
    // Stopping at 255 entries leaves the last row zero as the end mark.
    for (int i = 0; i < count && n < MODE_LIST_MAX - 1; i++) {
        int hz = 0;
        if (!wenk_backend_mode(i, &m, &hz) || mode_listed(list, n, &m))
            continue;
        int ok = mode_bits_usable(m.bits);
        wenk_log("Found mode %dx%dx%d@%dhz%s\n", m.width, m.height, m.bits, hz,
                 ok ? "" : " (ignored)");
        if (ok)
            list[n++] = m;
    }
    return n;
}

const wenk_display_mode *wenk_list_modes(void)
{
    if (g_modes)
        return g_modes;
    wenk_display_mode *list = (wenk_display_mode *)calloc(MODE_LIST_MAX, sizeof *list);
    if (!list)
        return nullptr;
    modes_build(list); // the calloc leaves the all-zero end row
    g_modes = list;
    return g_modes;
}

int wenk_choose_mode(const wenk_display_mode *modes, int width, int height, wenk_display_mode *out)
{
    int best = -1, best_excess = 0;
    for (int i = 0; modes && (modes[i].width || modes[i].height || modes[i].bits); i++) {
        if (modes[i].width < width || modes[i].height < height)
            continue;
        // Extra width plus extra height: for a request of 800x600, 1024x768 scores 224 + 168 = 392
        // and beats 1280x720 with 600. On a tie the earlier row stays, and bits play no part.
        int excess = modes[i].width - width + modes[i].height - height;
        if (best < 0 || excess < best_excess) {
            best = i;
            best_excess = excess;
        }
    }
    if (best < 0)
        return 0;
    *out = modes[best];
    return 1;
}
