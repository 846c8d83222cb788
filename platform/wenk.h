// The platform library: log and options, clock, window and OpenGL frames,
// input events and devices, audio. Other subsystems include only this.
#pragma once

#include "platform/wenk_audio.h"
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_input.h"
#include "platform/wenk_log.h"
#include "platform/wenk_window.h"
