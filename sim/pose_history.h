// Pose history: per rider slot, the last 128 packed states received with the
// tick each belongs to.
//
// The network client stores states as they arrive (arrival order is taken
// as tick order); the world tick samples remote riders 127 ticks back during
// warm-up and the online demo recorder writes the race 127 ticks late from
// here. A sample is the exact entry, a blend of the two entries around the
// tick, the newest entry (bit 0 of byte 18 cleared) past the newest tick, or
// the live rider's state when nothing covers the tick.
#pragma once

#include <stdint.h>

#include "sim/bikestate.h"
#include "terrain/track_slots.h"

enum {
    POSE_HISTORY_LENGTH = 128,
};

struct pose_history_slot {
    packed_state entries[POSE_HISTORY_LENGTH];
    int ticks[POSE_HISTORY_LENGTH]; // -1 = empty
    int head;                       // index of the newest entry
};

// Every head 0, every tick -1 (race set-up).
void pose_history_reset(void);
// Stores a state received for slot at tick; 1 when stored, 0 when the tick
// equals the newest entry's or the slot is out of range.
int pose_history_store(int slot, const uint8_t state[BIKESTATE_SIZE], int tick);
// The state of slot at tick into out; an out-of-range slot gives zero bytes.
void pose_history_sample(int slot, uint8_t out[BIKESTATE_SIZE], int tick);
// The state between a (t = 0) and b (t = 1).
void pose_interpolate(uint8_t out[BIKESTATE_SIZE], const uint8_t a[BIKESTATE_SIZE],
                      const uint8_t b[BIKESTATE_SIZE], float t);
// The slot's record (tests, the demo recorder); null out of range.
const pose_history_slot *pose_history_at(int slot);
