// A rules header that reaches up into the user interface: refused.
#pragma once

#include "game/ui/ui_page.h"
