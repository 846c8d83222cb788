// The game's wiring with a test's named stand-ins.
#include "tests/support/ts_wiring.h"

#include <stdio.h>
#include <stdlib.h>

#include "game/shell/shell_run.h"

// Overrides work on a copy: the game's hooks are installed, read back into one ts_wiring, changed
// there, and handed to the layers together. ts_wiring_restore installs the game's hooks afresh,
// which undoes them.
ts_wiring ts_wiring_installed(void)
{
    return ts_wiring{base_hook,  track_hook, sim_hook,  autopilot_hook, net_hook,
                     scene_hook, race_hook,  menu_hook, ed_shell};
}

void ts_wire(std::initializer_list<ts_override> overrides)
{
    ts_wire_list(overrides.begin(), (int)overrides.size());
}

void ts_wire_list(const ts_override *list, int count)
{
    shell_install_hooks();
    if (count <= 0)
        return;
    ts_wiring w = ts_wiring_installed();
    for (int i = 0; i < count; i++) {
        const ts_override &o = list[i];
        if (!o.entry || !*o.entry || !o.why || !*o.why || !o.apply) {
            fprintf(stderr, "ts_wire: an override must name its entries and say why\n");
            abort();
        }
        o.apply(&w);
    }
    base_set_hooks(&w.base);
    track_set_hooks(&w.track);
    sim_set_hooks(&w.sim);
    autopilot_set_hooks(&w.autopilot);
    net_set_hooks(&w.net);
    scene_set_hooks(&w.scene);
    race_set_hooks(&w.race);
    menu_set_hooks(&w.menu);
    ed_set_shell(&w.editor);
}

namespace {

char listed_names[8][64];
char *listed[8];

} // namespace

void ts_list_tracks(std::initializer_list<const char *> folders)
{
    int n = 0;
    for (const char *f : folders) {
        if (n == 8)
            break;
        // Copied so the list doesn't depend on the caller's strings; names are cut at 63
        // characters.
        snprintf(listed_names[n], sizeof listed_names[n], "%s", f);
        listed[n] = listed_names[n];
        n++;
    }
    shell.tracks = track_list{n, listed, listed};
}

// Called by the kit's main before the first test and after each.
void ts_wiring_restore(void)
{
    // The pointer shows whether the list is still the one from ts_list_tracks; another list is
    // left alone.
    if (shell.tracks.dirs == listed)
        shell.tracks = track_list{};
    shell_install_hooks();
}
