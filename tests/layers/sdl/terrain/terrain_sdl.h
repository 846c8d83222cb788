// A terrain header that calls the window system itself: refused.
#pragma once

#include <SDL2/SDL.h>
