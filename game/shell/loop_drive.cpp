// The local rider's controls from the control channels.
#include "game/shell/loop_drive.h"

#include "base/mathlib.h"
#include "game/shell/loop_time.h"
#include "sim/rider_controls.h"

void loop_drive_rider(rider *r, const control_channel *ch, loop_drive *d, int reverse_steering,
                      int sticky_dab)
{
    const float *c = ch->value;
    rider_set_steer(r, reverse_steering ? -c[CHANNEL_STEER] : c[CHANNEL_STEER]);
    rider_set_front_brake(r, c[CHANNEL_FRONT_BRAKE]);
    rider_set_rear_brake(r, c[CHANNEL_REAR_BRAKE]);
    rider_set_throttle(r, c[CHANNEL_THROTTLE]);
    float dab = c[CHANNEL_DAB];
    if (!sticky_dab)
        rider_set_dab(r, dab);
    else {
        // Comparing with the previous step makes a held dab toggle once, not on every step.
        if (d->last_dab < 0.5f && dab >= 0.5f)
            d->dab_latch = !d->dab_latch;
        rider_set_dab(r, d->dab_latch ? 1.0f : 0.0f);
    }
    // Kept without sticky dab too, so switching the setting on while dab is held does not count as
    // a press.
    d->last_dab = dab;
    rider_set_back_up(r, c[CHANNEL_BACK_UP]);
    rider_set_lean(r, c[CHANNEL_LEAN]);
    // The last eighth of travel is fully pulled: channel 0 gives 1, 0.4375 gives 0.5, and 0.875 or
    // more gives 0.
    float target = m_clampf(1 - c[CHANNEL_CLUTCH] * 8 / 7, 0, 1);
    float current = rider_clutch(r);
    // Letting out adds 4/128 = 0.03125 a step, so going from 0 to 1 takes 32 steps.
    rider_set_clutch(r, target > current ? current + 4 * (float)LOOP_STEP : target);
    float shift = c[CHANNEL_SHIFT];
    rider_shift(r, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}
