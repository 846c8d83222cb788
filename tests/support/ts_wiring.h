// The game's own wiring for tests and benchmarks: shell_install_hooks, then
// the few entries a test must stand in for, each with the reason it must.
// A test that can reach what it needs through the game's state (the menu
// pointer, the window size, the track list) sets that state instead.
//
// In the GoogleTest binaries that link this kit (trelvane_test_wiring), the
// kit's main installs the game's wiring before the first test and again
// after each one, so every test starts from the wiring whatever ran before.
#pragma once

#include <initializer_list>

#include "autopilot/autopilot.h"
#include "base/base_hooks.h"
#include "editor/ed.h"
#include "game/rules/race.h"
#include "game/ui/menu_hooks.h"
#include "net/net.h"
#include "sim/sim.h"
#include "terrain/track.h"
#include "view/scene.h"

// Every layer's record of upward calls, as the wiring installed it.
struct ts_wiring {
    base_hooks base;
    track_hooks track;
    sim_hooks sim;
    autopilot_hooks autopilot;
    net_hooks net;
    scene_hooks scene;
    race_hooks race;
    menu_hooks menu;
    ed_shell_hooks editor;
};

// One stand-in: the entries it replaces, why the game's own cannot serve
// the test, and the change to the installed records.
struct ts_override {
    const char *entry;
    const char *why;
    void (*apply)(ts_wiring *w);
};

// Installs the game's wiring, applies the overrides in order and hands the
// records to their layers. An override that does not name its entries and
// its reason ends the program with a message.
void ts_wire(std::initializer_list<ts_override> overrides = {});
// The same for count overrides at list (for a list put together in parts).
void ts_wire_list(const ts_override *list, int count);
// The records the layers hold now.
ts_wiring ts_wiring_installed(void);

// The game's track list, which the wiring's track entries look up, holding
// these folders (up to 8, each its own long name). Emptied again when the
// kit's main puts the wiring back after the test.
void ts_list_tracks(std::initializer_list<const char *> folders);
