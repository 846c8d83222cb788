// Reads back what a recorded demo says of a race for end-to-end tests: its
// header and, per tick and recorded rider, the frame's place in feet, how
// upright it stands, whether the rider is down, and the throttle level.
// The positions are decoded over the world size of the track's own
// "terrain.hf" in the data folder.
#pragma once

#include <string>
#include <vector>

struct e2e_pose {
    float x, y, z; // frame position, ft
    float up;      // world y of the frame's up axis: 1 upright, 0 on its side
    int crashed;   // the control byte's crash code
    int throttle;  // 0..15
};

struct e2e_demo {
    int riders, length, laps, gate_drop;
    std::string track;
    std::vector<std::string> bikes;           // per recorded rider, header order
    std::vector<std::string> numbers;         // per recorded rider, header order
    std::vector<std::vector<e2e_pose>> ticks; // [tick][rider]
};

// Parses the demo file at path (a partial recording reads as far as its
// whole frames go); data is the data folder holding the track. 1 when the
// header parsed and the track's world size is known.
int e2e_demo_read(const std::string &path, const std::string &data, e2e_demo *out);
// The whole frames a growing recording holds so far, or -1 without a header.
int e2e_demo_ticks(const std::string &path);
// The recording in progress or last made in a per-user folder's "demos"
// folder: the largest file there (empty when none).
std::string e2e_demo_newest(const std::string &home);
// Horizontal distance between two poses, ft.
float e2e_pose_distance(const e2e_pose &a, const e2e_pose &b);

struct e2e_run;
// A windowed "@config" for a recorded race on track: robots on the gates
// first .. first + robots - 1 (slot numbers from 0), every other gate empty.
std::string e2e_robot_race_config(const char *track, int first, int robots);
// From the main menu of a run started with such a config: New Race, Start,
// then the recording read until it holds seconds of the race after the gate
// drop (its frames are flushed every tick), the run ends or limit passes.
// 1 when it holds them; the recording so far in *out either way.
int e2e_race_recorded(e2e_run *r, unsigned long window, double seconds, double limit,
                      e2e_demo *out);
