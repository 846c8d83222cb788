// The game's wiring with a test's named stand-ins.
#include "tests/support/ts_wiring.h"

#include <stdio.h>
#include <stdlib.h>

#include "game/shell/shell_run.h"

ts_wiring ts_wiring_installed(void)
{
    return ts_wiring{track_hook, sim_hook,  autopilot_hook, net_hook,
                     scene_hook, race_hook, menu_hook,      ed_shell};
}

void ts_wire(std::initializer_list<ts_override> overrides)
{
    shell_install_hooks();
    if (!overrides.size())
        return;
    ts_wiring w = ts_wiring_installed();
    for (const ts_override &o : overrides) {
        if (!o.entry || !*o.entry || !o.why || !*o.why || !o.apply) {
            fprintf(stderr, "ts_wire: an override must name its entries and say why\n");
            abort();
        }
        o.apply(&w);
    }
    track_set_hooks(&w.track);
    sim_set_hooks(&w.sim);
    autopilot_set_hooks(&w.autopilot);
    net_set_hooks(&w.net);
    scene_set_hooks(&w.scene);
    race_set_hooks(&w.race);
    menu_set_hooks(&w.menu);
    ed_set_shell(&w.editor);
}

// Called by the kit's main before the first test and after each.
void ts_wiring_restore(void) { shell_install_hooks(); }
