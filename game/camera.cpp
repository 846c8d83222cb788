// The orbit, chase and trackside cameras and the ground height under them.
#include "game/camera.h"

#include <math.h>

#include "game/loop.h"
#include "terrain/terrain.h"

// Turns control channels and the viewed bike's motion into camera positions and rotations. The two
// key functions advance their values by one fixed step per call, so they must run once per
// simulation step. camera_chase_pose and camera_trackside_rotation only compute a result from
// their arguments. The chase pose and the trackside keys share main_camera_ground_height to keep
// the camera above the terrain.
trackside_camera camera_trackside;

static const float PI = 3.14159265358979f;
static const float STEP = (float)LOOP_STEP;

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Into (-pi, pi].
static float wrap_angle(float a) {
  while (a > PI)
    a -= 2 * PI;
  while (a <= -PI)
    a += 2 * PI;
  return a;
}

static float height_at(const terrain *t, int i, int j) {
  // Points outside the grid take the height of the nearest edge point.
  i = clampi(i, 0, t->side - 1);
  j = clampi(j, 0, t->side - 1);
  return t->heights[i + t->side * j];
}

float main_camera_ground_height(const terrain *t, float x, float z, float r) {
  if (!t || !t->heights || t->side <= 0)
    return 0;
  float c = t->cell_size, R = r + c;
  int i0 = (int)floorf((x - r) / c), i1 = (int)ceilf((x + r) / c);
  int j0 = (int)floorf((z - r) / c), j1 = (int)ceilf((z + r) / c);
  double sum = 0, weights = 0;
  for (int j = j0; j <= j1; j++)
    for (int i = i0; i <= i1; i++) {
      float dx = i * c - x, dz = j * c - z, d2 = dx * dx + dz * dz;
      // Weight is 1 inside r and falls in a line to 0 one cell further out, so heights blend in
      // smoothly as the camera moves. With r = 10 and cells of 2, a point 11 away weighs (12 - 11)
      // / 2 = 0.5.
      float w = d2 < r * r ? 1 : d2 < R * R ? (R - sqrtf(d2)) / c : 0;
      if (w > 0) {
        sum += w * height_at(t, i, j);
        weights += w;
      }
    }
  // A small radius can leave no grid point in reach; one sample then stands in for the average and
  // avoids dividing by zero.
  return weights > 0 ? (float)(sum / weights) : height_at(t, i0, j0);
}

void camera_orbit_keys(const control_channel *ch, float *yaw, float *distance, float *height) {
  *yaw = wrap_angle(*yaw + ch->value[CHANNEL_STEER] * PI / 512);
  // Works out to 2 ft/s at 128 steps a second. The 0.25 floor keeps the camera off the centre,
  // where it would have no direction to look in.
  if (ch->value[CHANNEL_THROTTLE] > 0.5f)
    *distance = fmaxf(*distance - 1.0f / 64, 0.25f);
  if (ch->value[CHANNEL_FRONT_BRAKE] > 0.5f)
    *distance += 1.0f / 64;
  *height += ch->value[CHANNEL_SHIFT] * STEP;
}

static void normalise(float v[3]) {
  float n = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is, since dividing by its length would give NaN.
  if (n > 0)
    for (int k = 0; k < 3; k++)
      v[k] /= n;
}

// The chase direction: behind the bike, turning toward the direction of
// travel as the bike gets faster.
static void chase_direction(const float F[3], const float v[3], int rigid, float d[3]) {
  // Only level motion counts, so jumps and drops do not swing the camera.
  float h[3] = {v[0], 0, v[2]};
  float hh = h[0] * h[0] + h[2] * h[2];
  if (rigid) {
    for (int k = 0; k < 3; k++)
      d[k] = -F[k];
  } else if (hh >= 900) {
    for (int k = 0; k < 3; k++)
      d[k] = -h[k];
  } else {
    // The blend is 0 up to 10 ft/s, 0.5 at 20 and 1 at 30, where it meets the branch above without
    // a jump (900 is 30 squared). The velocity is not normalised, so travel soon outweighs a unit
    // forward vector: at 20 ft/s by up to 10 to 0.5.
    float f = clampf((sqrtf(hh) - 10) * 0.05f, 0, 1);
    float Fp[3] = {F[0], 0, F[2]};
    for (int k = 0; k < 3; k++)
      d[k] = -(Fp[k] + f * (h[k] - Fp[k]));
  }
}

void camera_chase_pose(const float P[3], const float forward[3], const float velocity[3], int local, int rigid,
                       float yaw, float distance, float height, const terrain *t, float C[3], float rot[3][3]) {
  float d[3];
  if (local) {
    // The chase camera ignores the caller's orbit distance and height.
    distance = 10;
    height = 5;
    chase_direction(forward, velocity, rigid, d);
  } else {
    d[0] = sinf(yaw);
    d[1] = 0;
    d[2] = cosf(yaw);
  }
  normalise(d);
  for (int k = 0; k < 3; k++)
    C[k] = P[k] + distance * d[k];
  // Without a terrain, minus infinity loses to any height in the fmaxf below, so no clearance
  // applies.
  float ground = t ? main_camera_ground_height(t, C[0], C[2], 10) + 5 : -INFINITY;
  // Replaces the height that came from d, so a pitched bike in rigid mode changes only the level
  // distance.
  C[1] = fmaxf(ground, P[1] + height);
  float D[3] = {C[0] - P[0], C[1] - P[1], C[2] - P[2]};
  float z[3] = {D[0], D[1], D[2]};
  // x is level and at right angles to D, and y is the cross product of D and x, so the view never
  // rolls. Both need D to have a horizontal part.
  float x[3] = {D[2], 0, -D[0]};
  float y[3] = {-D[0] * D[1], D[0] * D[0] + D[2] * D[2], -D[1] * D[2]};
  normalise(z);
  normalise(x);
  normalise(y);
  for (int k = 0; k < 3; k++) {
    rot[0][k] = x[k];
    rot[1][k] = y[k];
    rot[2][k] = z[k];
  }
}

// A target rate that would cancel the error e is dropped when it points the
// other way.
static float against(float target, float e) { return (target > 0 && e < 0) || (target < 0 && e > 0) ? 0 : target; }

static void trackside_follow(trackside_camera *c, const float *pos, const float *vel, int paused, float *yaw_target,
                             float *pitch_target) {
  float D[3], Dn[3];
  for (int k = 0; k < 3; k++) {
    // D points to the target now and Dn to where it will be one step later; the difference in
    // their angles gives the rate needed to keep up.
    D[k] = pos[k] - c->position[k];
    Dn[k] = pos[k] + vel[k] * STEP - c->position[k];
  }
  float yaw0 = atan2f(D[0], D[2]), yaw1 = atan2f(Dn[0], Dn[2]);
  // Wrapping matters where atan2f jumps: from 3.1 to -3.1 is a turn of about 0.08, not -6.2. While
  // paused the target stands still although its velocity is kept, so the rate is 0.
  float yt = paused ? 0 : clampf(wrap_angle(yaw1 - yaw0) / STEP, -2 * PI, 2 * PI);
  float e = wrap_angle(yaw0 - c->yaw);
  *yaw_target = against(yt, e) + clampf(e, -PI / 2, PI / 2);
  float p0 = atan2f(D[1], hypotf(D[0], D[2])), p1 = atan2f(Dn[1], hypotf(Dn[0], Dn[2]));
  float pt = paused ? 0 : clampf((p1 - p0) / STEP, -2 * PI, 2 * PI);
  // No wrap is needed here, as hypotf is never negative and p0 stays within a quarter turn of
  // level.
  float ep = p0 - c->pitch;
  *pitch_target = ep * PI / 4 + against(pt, ep);
}

// Moves v toward target by at most limit.
static float approach(float v, float target, float limit) {
  // The inner fminf and fmaxf stop at the target, so v cannot overshoot and swing around it.
  return v < target ? fminf(v + limit, target) : fmaxf(v - limit, target);
}

void camera_trackside_keys(trackside_camera *c, const control_channel *ch, const float *target_pos,
                           const float *target_vel, int paused, const terrain *t) {
  float yaw_target, pitch_target;
  if (ch->value[CHANNEL_DAB] > 0.125f && target_pos && target_vel)
    trackside_follow(c, target_pos, target_vel, paused, &yaw_target, &pitch_target);
  else {
    yaw_target = ch->value[CHANNEL_STEER] * 3 * PI / 8;
    pitch_target = ch->value[CHANNEL_SHIFT] * PI / 4;
  }
  // Turning rates change by at most pi rad/s each second, which smooths starts, stops and switches
  // between following and steering.
  c->yaw_rate = approach(c->yaw_rate, yaw_target, PI * STEP);
  c->pitch_rate = approach(c->pitch_rate, pitch_target, PI * STEP);
  c->yaw = wrap_angle(c->yaw + c->yaw_rate * STEP);
  c->pitch = clampf(c->pitch + c->pitch_rate * STEP, -PI / 2, PI / 2);
  if (ch->value[CHANNEL_THROTTLE] > 0.5f)
    c->speed = fminf(c->speed + 80 * STEP, 100);
  if (ch->value[CHANNEL_FRONT_BRAKE] > 0.5f)
    c->speed = fmaxf(c->speed - 80 * STEP, -100);
  // This drag works even with the throttle held, so 80 ft/s gained per second nets 20, and a
  // released camera coasts to rest.
  c->speed = approach(c->speed, 0, 60 * STEP);
  if (fabsf(c->speed) > 0.0001f) {
    float f[3] = {sinf(c->yaw) * cosf(c->pitch), sinf(c->pitch), cosf(c->yaw) * cosf(c->pitch)};
    for (int k = 0; k < 3; k++)
      c->position[k] += f[k] * c->speed * STEP;
    // Applies only while the camera moves, and holds it 2 ft above the averaged ground.
    if (t)
      c->position[1] = fmaxf(c->position[1], main_camera_ground_height(t, c->position[0], c->position[2], 10) + 2);
  }
}

void camera_trackside_rotation(const trackside_camera *c, float rot[3][3]) {
  float sy = sinf(c->yaw), cy = cosf(c->yaw), sp = sinf(c->pitch), cp = cosf(c->pitch);
  // At yaw 0 and pitch 0, z is (0, 0, -1), so the view runs along +z. z is the negative of the
  // flight direction in camera_trackside_keys, and the two must stay in step.
  float x[3] = {-cy, 0, sy};
  float y[3] = {-sy * sp, cp, -cy * sp};
  float z[3] = {-sy * cp, -sp, -cy * cp};
  for (int k = 0; k < 3; k++) {
    rot[0][k] = x[k];
    rot[1][k] = y[k];
    rot[2][k] = z[k];
  }
}
