// The interface's hook record and its one setter.
#include "game/ui/menu_hooks.h"

menu_hooks menu_hook;

void menu_set_hooks(const menu_hooks *h) { menu_hook = h ? *h : menu_hooks{}; }
