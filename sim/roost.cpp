// The roost pool and emission from wheels on the ground.
#include "sim/roost.h"

#include <math.h>
#include <string.h>

#include "base/mt.h"
#include "sim/rider_private.h"
#include "sim/sim.h"
#include "terrain/terrain_deform.h"
#include "terrain/track.h"

// Turns wheel contacts into flying particles and moves them until they land. roost_emit_rider
// turns the density setting into a per-slot cap, roost_emit_wheel finds the tile's roost types,
// and splash or dirt computes the launch points and velocities that end in roost_spawn. Spawning
// moves a particle from the free list to the active list, and roost_update moves it back on
// landing. Both lists start empty, so nothing can be spawned until roost_reset has filled the free
// list.
roost_settings roost_config = {1000, 0};

namespace {

roost_particle pool[ROOST_PARTICLES];
roost_particle *free_list, *active_list;

// Of the 31 random bits a float keeps only 24, so the result can round up to exactly 1; draw_q
// uses 24 bits and stays below 1.
float draw_p(void) { return (float)((mt_next() & 0x7fffffffu) * (1.0 / 2147483648.0)); }
float draw_q(void) { return (float)((mt_next() & 0xffffffu) * (1.0 / 16777216.0)); }
float draw_r(void) { return draw_q() - 0.5f; }

int tile_under(const terrain *t, const float p[3])
{
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones.
    if (!t->tile_map || !(t->cell_size > 0))
        return -1;
    int S = terrain_tiles_per_side(t);
    float top = (float)(S - 1);
    // A tile is two cells wide: with a cell size of 1, x = 7 gives 3.5 and so tile column 3.
    float fx = p[0] / (2 * t->cell_size), fz = p[2] / (2 * t->cell_size);
    // Clamping before the cast makes a point off the map use the nearest edge tile. NaN has no
    // defined integer value, so it is sent to 0 first.
    int ix = isnan(fx) ? 0 : (int)m_clampf(fx, 0, top);
    int iz = isnan(fz) ? 0 : (int)m_clampf(fz, 0, top);
    int tile = t->tile_map[iz * S + ix];
    return tile < TERRAIN_MAX_TILES ? tile : -1;
}

// Spawns count particles; j runs over the count for the in-tick offset.
int spawn_count(const roost_type *type, int n)
{
    // The fraction becomes a chance: a count of 2.3 gives 2, and 3 in about 30% of calls. A number
    // is drawn even for whole counts, so the generator advances equally either way.
    float whole = floorf(type->count);
    int m = (int)whole + (draw_p() < type->count - whole ? 1 : 0);
    // The density acts as a ceiling here, not as a multiplier: a type asking for fewer than n is
    // unaffected by it.
    return m < n ? m : n;
}

void splash(const wheel_contact *w, const roost_type *type, int m, float amount, const float v[3])
{
    const float *n = w->normal;
    float tv[3], side[3], j[2][3];
    // Removes the part of the velocity along the normal, leaving travel along the ground.
    v3_mad(tv, v, n, -v3_dot(v, n));
    float speed = v3_len(tv);
    // At rest the travel direction is undefined: both jets go straight up.
    if (speed > 0)
        v3_scale(tv, tv, 1 / speed);
    else
        v3_set(tv, 0, 0, 0);
    v3_cross(side, n, tv);
    for (int k = 0; k < 3; k++) {
        // side and n are perpendicular unit vectors while moving, so their sum has length sqrt(2);
        // the factor 0.7071 brings each jet back to the travel speed, at 45 degrees between ground
        // and normal. At zero speed both jets are zero and only the random spread is left.
        j[0][k] = (side[k] + n[k]) * speed * 0.70710677f;
        j[1][k] = (n[k] - side[k]) * speed * 0.70710677f;
    }
    for (int i = 0; i < m; i++) {
        // Alternates the two jets, and the tick's low bit swaps which goes first, so an odd m does
        // not favour one side over time.
        const float *jet = j[(sim_state.tick ^ i) & 1];
        // Spreads the starts over the tick: with m = 4 the particles are advanced by 0, 1/4, 1/2
        // and 3/4 of a step, which avoids one clump per tick.
        float f = (float)i * RIDER_STEP / (float)m, pos[3], vel[3];
        v3_mad(pos, w->point, jet, f);
        for (int k = 0; k < 3; k++)
            vel[k] = jet[k] + type->randomize * draw_r();
        // One draw scales all three components, so it varies the speed without changing the
        // direction.
        v3_scale(vel, vel, type->vscale * draw_p());
        roost_spawn(pos, vel, amount, type);
    }
}

// Throws particles off the tyre surface, starting between the contact point and an angle theta_max
// round the axle. v is the wheel body's velocity and s2 the squared speed of its contact point,
// compared with the squared threshold to spare a root.
void dirt(const wheel_contact *w, const roost_type *type, int m, float amount, float limit,
          const float v[3], float s2)
{
    if (s2 < type->slip_threshold * type->slip_threshold)
        return;
    dBodyID body = w->body;
    float theta_max = (float)M_PI / 64, c[3], axle[3], w_ang[3];
    // A contact point moving against the travel means the tyre is spinning faster than it rolls.
    // Only then does the arc widen with spin; otherwise it stays at the narrow default.
    if (v3_dot(v, w->point_velocity) < 0) {
        body_avel(body, w_ang);
        float o2 = v3_len2(w_ang), lo = type->slow_speed * type->slow_speed;
        float span = type->fast_speed * type->fast_speed - lo;
        // Blends on squared spin: with slow 10 and fast 20, a squared spin of 250 gives (250 -
        // 100) / 300 = 0.5, halfway between the angles. Equal speeds would divide by zero, so they
        // become a plain step.
        float x = span != 0 ? m_clampf((o2 - lo) / span, 0, 1) : (o2 >= lo ? 1.0f : 0.0f);
        theta_max = fminf(type->slow_angle + (type->fast_angle - type->slow_angle) * x, limit);
    }
    body_pos(body, c);
    body_to_world(body, w->axle[0], w->axle[1], w->axle[2], axle);
    for (int i = 0; i < m; i++) {
        float theta = draw_q() * theta_max, d[3], q[3], pos[3], vel[3];
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, axle[0], axle[1], axle[2], -theta);
        v3_sub(d, w->point, c);
        // Turns the arm from wheel centre to contact point, keeping its length. ODE stores a
        // dMatrix3 in rows of four, hence the stride.
        for (int k = 0; k < 3; k++)
            q[k] = c[k] +
                   (float)(turn[4 * k] * d[0] + turn[4 * k + 1] * d[1] + turn[4 * k + 2] * d[2]);
        dVector3 pv;
        // Velocity is taken at the turned point, not at the contact, so each particle leaves in
        // the direction its own bit of tyre is moving.
        dBodyGetPointVel(body, q[0], q[1], q[2], pv);
        float pvf[3];
        v3_from(pvf, pv);
        float f = (float)i * RIDER_STEP / (float)m;
        v3_mad(pos, q, pvf, f);
        for (int k = 0; k < 3; k++)
            vel[k] = pvf[k] + type->randomize * draw_r();
        v3_scale(vel, vel, type->vscale);
        roost_spawn(pos, vel, amount, type);
    }
}

billboard *billboard_of(int index)
{
    return index < 0 ? nullptr : (billboard *)util_array_at(&current_track.billboards, index);
}

} // namespace

// Needs to run again after a track change, because particles keep indices into that track's
// billboards. Particles still in flight are discarded without landing, so they drop no dirt.
void roost_reset(void)
{
    active_list = nullptr;
    free_list = nullptr;
    // Each push goes to the head, so walking backwards leaves pool[0] as the first particle handed
    // out.
    for (int i = ROOST_PARTICLES - 1; i >= 0; i--) {
        roost_particle *p = &pool[i];
        memset(p, 0, sizeof *p);
        p->billboard = current_track.loaded ? current_track.roost_billboards[i] : -1;
        if (billboard *b = billboard_of(p->billboard))
            b->texture = 0;
        p->next = free_list;
        free_list = p;
    }
}

int roost_spawn(const float position[3], const float velocity[3], float amount,
                const roost_type *type)
{
    if (!free_list)
        return 0;
    // A particle that would fly with a non-finite value is never made.
    if (!sim_finite3(position) || !sim_finite3(velocity))
        return 0;
    roost_particle *p = free_list;
    free_list = p->next;
    memcpy(p->position, position, sizeof p->position);
    memcpy(p->velocity, velocity, sizeof p->velocity);
    float a = m_clampf(isnan(amount) ? 0 : amount, 0, 0.25f);
    // The 0.25 limit maps to 255, the largest byte; 0.125 gives 127.5 and is cut to 127.
    int byte = (int)(a * 1020);
    p->amount = (uint8_t)(byte < 0 ? 0 : byte > 255 ? 255 : byte);
    p->type = type;
    // Digs by the rounded byte rather than by amount, so landing puts back the same quantity while
    // the erosion setting is unchanged.
    if (roost_config.erosion != 0 && current_terrain->heights)
        terrain_deform(current_terrain, position[0], position[2],
                       -(float)p->amount * roost_config.erosion / 1020);
    if (billboard *b = billboard_of(p->billboard)) {
        b->x = position[0];
        b->y = position[1];
        b->z = position[2];
        b->size = type->size;
        b->texture = type->texture;
        b->r = type->r;
        b->g = type->g;
        b->b = type->b;
        b->a = type->a;
    }
    p->next = active_list;
    active_list = p;
    return 1;
}

void roost_emit_wheel(wheel_contact *w, int simulated, int n, float angle_limit)
{
    const terrain *t = current_terrain;
    if (!t->heights)
        return;
    // A replayed wheel gets its contact from a probe at its present pose. A miss must zero the
    // depth, or an old contact would go on emitting.
    if (!simulated) {
        float point[3], normal[3], depth = 0;
        if (contact_wheel_ground_probe(t, w, point, normal, &depth)) {
            memcpy(w->point, point, sizeof point);
            memcpy(w->normal, normal, sizeof normal);
            w->depth = depth;
            dVector3 pv;
            dBodyGetPointVel(w->body, point[0], point[1], point[2], pv);
            v3_from(w->point_velocity, pv);
        } else {
            w->depth = 0;
        }
    }
    if (!(w->depth > 0))
        return;
    int tile = tile_under(t, w->point);
    if (tile < 0 || t->roost[tile][0].kind == 0)
        return;
    float s2 = v3_len2(w->point_velocity), v[3];
    body_vel(w->body, v);
    for (int k = 0; k < TERRAIN_ROOST_SLOTS; k++) {
        // Slots are filled from the front: the first one of kind 0 ends the list.
        const roost_type *type = &t->roost[tile][k];
        if (type->kind == 0)
            break;
        int m = spawn_count(type, n);
        if (m <= 0)
            continue;
        // Penetration beyond 0.1 ft adds no more dirt.
        float amount = fminf(w->depth, 0.1f) * type->dig;
        if (type->kind == 2)
            splash(w, type, m, amount, v);
        else
            dirt(w, type, m, amount, angle_limit, v, s2);
    }
}

void roost_emit_rider(rider *r, int simulated)
{
    int pct = roost_config.percentage;
    if (pct <= 0)
        return;
    // A density of 250 gives n = 2, or 3 half of the time. Both wheels share the one draw.
    int n = pct / 100 + (mt_next() % 100u < (unsigned)(pct % 100) ? 1 : 0);
    if (n == 0)
        return;
    roost_emit_wheel(&r->front_contact, simulated, n, (float)M_PI / 8);
    roost_emit_wheel(&r->rear_contact, simulated, n, 2 * (float)M_PI);
}

void roost_update(void)
{
    const float h = RIDER_STEP;
    // Holds the address of the pointer that leads to p, so unlinking the head and unlinking a
    // middle particle are the same store.
    roost_particle **link = &active_list;
    while (roost_particle *p = *link) {
        const roost_type *type = p->type;
        for (int k = 0; k < 3; k++) {
            p->position[k] += p->velocity[k] * h;
            p->velocity[k] -= p->velocity[k] * h * type->drag;
        }
        p->velocity[1] -= 32 * h;
        billboard *b = billboard_of(p->billboard);
        if (b) {
            b->x = p->position[0];
            b->y = p->position[1];
            b->z = p->position[2];
            b->size += h * type->grow;
            uint8_t *c[4] = {&b->r, &b->g, &b->b, &b->a};
            const int8_t fade[4] = {type->fade_r, type->fade_g, type->fade_b, type->fade_a};
            for (int k = 0; k < 4; k++) {
                // Summed as int so that a channel stops at 0 or 255 instead of wrapping. The fade
                // is per tick, unlike the growth, which is per second.
                int v = *c[k] + fade[k];
                *c[k] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
        // Only a falling particle can land; one that starts at or below the surface while rising
        // is left to fly.
        if (p->velocity[1] < 0 &&
            terrain_height_at(current_terrain, p->position[0], p->position[2]) > p->position[1]) {
            if (b)
                b->texture = 0;
            if (roost_config.erosion != 0)
                terrain_deform(current_terrain, p->position[0], p->position[2],
                               (float)p->amount * roost_config.erosion / 1020);
            *link = p->next;
            // The list was joined past p above, before this overwrites p->next. link stays put,
            // since it already leads to the following particle.
            p->next = free_list;
            free_list = p;
            continue;
        }
        link = &p->next;
    }
}

int roost_active_count(void)
{
    int n = 0;
    for (const roost_particle *p = active_list; p; p = p->next)
        n++;
    return n;
}

const roost_particle *roost_active_head(void) { return active_list; }
