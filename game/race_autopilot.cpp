// The race's robots come from the auto pilot: its roster and personalities,
// its racing-line library, and the standings it reads while driving.
#include "autopilot/autopilot.h"
#include "game/race.h"

namespace {

race_roster_row roster[AUTOPILOT_ROSTER];

int lines_setup(const char *track_dir, int skill)
{
    int read = autopilot_lines_setup(track_dir, skill);
    // A new race: no line counts as picked lately.
    int slots = line_library_segments() * LINE_SLOTS;
    for (int i = 0; i < slots && line_library.slots; i++)
        line_library.slots[i].tick_last_picked = -1000000;
    return read;
}

int standings_count(void) { return race_standings_count; }

int standings_slot(int place)
{
    return place >= 0 && place < race_standings_count ? race_standings[place].slot : -1;
}

int final_lap(void) { return race.final_lap; }

} // namespace

void race_use_autopilot(void)
{
    for (int i = 0; i < AUTOPILOT_ROSTER; i++) {
        const robot_roster_row *r = &robot_roster[i];
        roster[i] = race_roster_row{r->number, r->personality, r->bike, r->body,
                                    r->head, r->bike_gfx, r->wheels};
    }
    race_hook.roster = roster;
    race_hook.roster_count = AUTOPILOT_ROSTER;
    race_hook.set_personality = autopilot_set_personality;
    race_hook.lines_leave = autopilot_lines_leave;
    race_hook.lines_setup = lines_setup;
    autopilot_hook.update_standings = race_update_standings;
    autopilot_hook.standings_count = standings_count;
    autopilot_hook.standings_slot = standings_slot;
    autopilot_hook.final_lap = final_lap;
}
