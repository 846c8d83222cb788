// Robot races measured headless: a field of robots races a track as New Race
// sets it up (the shipped lines, the roster's line-up, the game's wiring),
// one race per seed, and what a player watching would notice is counted.
#pragma once

enum {
    RR_MAX_ROBOTS = 160,
    RR_MAX_EVENTS = 400,
    RR_LYING_TICKS = 128, // a bike down this long without a crash is left lying
};

struct rr_options {
    const char *data;  // the game data folder
    const char *track; // track folder
    int robots, laps, skill;
    int first_seed, seeds, jobs;
    int events;  // 1: list every fall, missed gate and lying bike
    int details; // 1: one line per robot
    // Seconds after the drop between which a map of the field is printed
    // each second (map_to <= map_from: none).
    float map_from, map_to;
    // One robot followed eight times a second from trace_from to trace_to
    // seconds after the drop (trace_slot < 0: none).
    int trace_slot;
    float trace_from, trace_to;
};

enum rr_event_kind { RR_FALL, RR_FALL_FINISHED, RR_MISSED, RR_LYING };

// Something that happened to one robot.
struct rr_event {
    int kind, slot;
    float t;     // s after the gate drop
    int gate;    // gates passed at the time (the missed gate for RR_MISSED)
    float x, z;  // frame position
    int touched; // a rider contact within the last half second
    int stuck;   // the robot was in its stuck recovery
};

// One robot's race.
struct rr_robot {
    int finished, falls, falls_finished, missed, lying;
    int touches;     // rider contacts after a second without one, while racing
    int runins;      // of them, those where this robot ran into the other
    float to_mark;   // s from the drop to the mark gate, -1 not reached
    float first_lap; // s from the drop to the first lap line, -1 none
    float later_lap; // mean s of the later laps, -1 none
    float stuck;     // s in the stuck recovery
};

// One race.
struct rr_race {
    int seed, robots, ok;
    float mark_ft; // distance of the mark gate from the start row
    float seconds; // race time simulated after the drop
    rr_robot robot[RR_MAX_ROBOTS];
    int runins_at[256]; // run-ins by gates passed
    int event_count;
    rr_event event[RR_MAX_EVENTS];
};

// Races one seed in this process (the game's set-up from scratch); 0 when
// the track or its lines did not load. Prints why on stderr.
int rr_run_race(const rr_options *o, int seed, rr_race *out);
// Prints the races and their totals; 1 when every race ran.
int rr_report(const rr_options *o, const rr_race *races, int n);
