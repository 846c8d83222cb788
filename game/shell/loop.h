// Frame loop: the values the loop keeps for the run (camera mode, pause,
// pacing, recording) besides the shell's own record. One frame draws once
// and runs the fixed steps its time demands (game/shell/loop_time.h).
#pragma once

#include "game/shell/loop_time.h"

struct stream;

enum {
    LOOP_AUDIO_BLOCK_FRAMES = 690, // readback samples per step: int(88320 / 128)
    LOOP_AUDIO_RATE = 88320,
    LOOP_WAIT_FRAME_TRIES = 162, // tries of 1/16 s for the first GL frame
};

// main's own values: set by the command line and the loop.
struct loop_state {
    int camera_mode;
    int paused;
    float lock_fps;
    int warp;
    int record_video;
    const char *record_audio_name; // points into argv, or null
    int no_sound;
    int hud_on;
    int pause_text_on;
    int glfinish;
    int colour_depth;
    float orbit_yaw, orbit_distance, orbit_height;
    float chase_centre[3]; // bike frame's body axes
    int pointer_held;
    int hover_x, hover_y;  // last pointer position the hover test saw
    int video_written_off; // standard output closed under --record-video
    stream *record_audio;  // open --record-audio file, or null
    loop_time time;
};

void loop_state_defaults(loop_state *s);
