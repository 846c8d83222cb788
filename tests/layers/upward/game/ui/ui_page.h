// A user-interface header over the rules: allowed.
#pragma once

#include "game/rules/rules_upward.h"
