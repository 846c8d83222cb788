// The foundation's calls out of its own room: the shell's clean-up before a
// fatal message and the view's render counts of every model drawn. The game
// shell's wiring fills the record and installs it in one call
// (base_set_hooks). An unset entry is null and each caller tests it.
#pragma once

struct base_hooks {
    // Closes audio and the window before "Out of virtual memory"; null: the
    // message comes with them still open.
    void (*fatal)(void);
    // Each mesh drawn, with its triangle and vertex counts (render
    // statistics); null: nothing counts them.
    void (*model_drawn)(int triangles, int vertices);
};

extern base_hooks base_hook; // written only by base_set_hooks

// Replaces the hooks with h's (null: all unset).
void base_set_hooks(const base_hooks *h);
