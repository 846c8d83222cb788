// The interface's hook record and what an unset entry does: it reads as
// nothing is there, so pages and tests without the shell still run.
#include "game/ui/menu_hooks.h"

namespace {

wenk_window *no_window(void) { return nullptr; }
double no_clock(void) { return 0; }
int *no_histogram(int *count)
{
    *count = 0;
    return nullptr;
}
int no_value(void) { return 0; }
const char *no_text(void) { return nullptr; }
const char *no_demo(int) { return nullptr; }
void no_index(int) {}
void no_action(void) {}

template <typename F> void fill(F *&f, F *none)
{
    if (!f)
        f = none;
}

} // namespace

menu_hooks menu_hook = {nullptr,  no_window, no_clock, no_histogram, no_value, no_text,  no_value,
                        no_value, no_value,  no_demo,  no_demo,      no_index, no_index, no_action};

void menu_set_hooks(const menu_hooks *h)
{
    menu_hook = h ? *h : menu_hooks{};
    menu_hooks &m = menu_hook;
    fill(m.window, no_window);
    fill(m.game_clock, no_clock);
    fill(m.frame_histogram, no_histogram);
    fill(m.rotate_lineup, no_value);
    fill(m.password, no_text);
    fill(m.probed_fragment_shader, no_value);
    fill(m.probed_framebuffer_object, no_value);
    fill(m.demo_count, no_value);
    fill(m.demo_file, no_demo);
    fill(m.demo_name, no_demo);
    fill(m.window_mode_set, no_index);
    fill(m.roost_set, no_index);
    fill(m.render_stats_on, no_action);
}
