// What the targets that load a track share: textures kept without GL and
// the physics world, opened once per run.
#pragma once

#include "base/tex.h"
#include "sim/sim.h"

// 1 when the world is open (the first call opens it).
inline int fuzz_world_open(void)
{
    static int open = (tex_set_gl_available(0), sim_open());
    return open;
}
