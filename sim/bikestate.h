// Packed rider state: the compact pose of one rider and bike that demos
// record, the network carries and the pose history keeps.
//
// The current form has 39 bytes, little-endian, unsigned fields: frame
// position (3 x 24 bits over the terrain's world size, y from its minimum
// height), frame quaternion (4 x 16 bits), steering, swingarm and fork
// bytes, torso offset from the frame (3 x 16 bits over +-16 ft), torso
// quaternion, the two axle angles, the control byte (gear, dab and throttle,
// or the crash progress with gear code 7) and the engine speed (16 bits over
// 0..32768 rpm). The older 26-byte form of old demos has a torso travel byte
// in place of the torso's offset and quaternion. Bit 0 of byte 18 is set in
// every encoded state; the pose history clears it in samples that are not a
// state stored at its own tick. Values outside a field's range (and values
// that are not numbers) are clamped on encoding; decoding cannot fail.
#pragma once

#include <stdint.h>

#include "sim/rider.h"

enum {
    BIKESTATE_SIZE = 39,     // current form (version 5)
    BIKESTATE_OLD_SIZE = 26, // older form (version 4)
    BIKESTATE_VERSION = 5,
    BIKESTATE_OLD_VERSION = 4,
    BIKESTATE_CONTROL = 36,    // control byte of the current form
    BIKESTATE_EXACT_BYTE = 18, // bit 0: a stored state at its own tick
};

struct packed_state {
    uint8_t bytes[BIKESTATE_SIZE];
};

// Encodes the live rider into out (39 bytes) over current_terrain's extent.
void bikestate_pack(const rider *r, uint8_t out[BIKESTATE_SIZE]);
// Puts the decoded pose onto the rider's bodies and joints (version 4, any
// other value decodes the current form). ticks > 0 sets every body's
// velocities from the previous placement over that many ticks (when the race
// tick is above 0); 0 leaves them alone.
void bikestate_unpack(rider *r, const uint8_t *bytes, int version, int ticks);

// Row-major rotation of the quaternion (w, x, y, z); a quaternion without
// length gives the identity.
void pose_quat_to_matrix(float w, float x, float y, float z, float m[9]);
// Angular velocity (rad/s, world axes) turning q0 into q1 (w, x, y, z) in one
// tick; 0 when the turn is too small to measure.
void pose_angular_velocity(const float q0[4], const float q1[4], float out[3]);
