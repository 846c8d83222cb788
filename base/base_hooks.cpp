// The foundation's hook record and its one setter.
#include "base/base_hooks.h"

base_hooks base_hook;

void base_set_hooks(const base_hooks *h) { base_hook = h ? *h : base_hooks{}; }
