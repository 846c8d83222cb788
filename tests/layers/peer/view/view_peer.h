// A view header that includes the auto pilot, a folder of its own layer: refused.
#pragma once

#include "autopilot/autopilot.h"
