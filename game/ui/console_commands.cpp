// Running a console line: the command table and the chat rate limit.
#include "game/ui/console.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/util_console.h"
#include "base/util_string.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/rules/setup.h"
#include "game/ui/menu_hooks.h"
#include "net/net.h"
#include "sim/rider_controls.h"
#include "view/engine_sound.h"
#include "view/scene.h"
#include "view/view.h"

// Runs one line typed into the console. console_execute picks the path by the first character: a
// command goes to run_command, which searches the table and calls the first matching handler with
// the text right after the name, and anything else goes to chat. Handlers act directly on the
// shared race, view, sound and setup state and answer through util_console_print. Their result
// tells whether the line was accepted, not whether it worked: a usage mistake is answered with a
// message and still returns 1, while 0 refuses the line.
enum { WHOLE, PREFIX };

struct console_command {
    const char *name;
    int match;
    int (*run)(const char *args);
};

static int cmd_savetrackinfo(const char *)
{
    console_save_trackinfo();
    return 1;
}

static int cmd_renderstats(const char *)
{
    if (menu_hook.render_stats_on)
        menu_hook.render_stats_on();
    // The ground's counts and maxima are the terrain record's: they stay.
    render_stats kept = scene_stats;
    // Everything is cleared and the four ground values are then put back, so a field added to
    // render_stats is reset here unless it is restored as well.
    memset(&scene_stats, 0, sizeof scene_stats);
    scene_stats.ground_polygons = kept.ground_polygons;
    scene_stats.ground_polygons_max = kept.ground_polygons_max;
    scene_stats.decals = kept.decals;
    scene_stats.decals_max = kept.decals_max;
    return 1;
}

static int cmd_togglespy(const char *)
{
    cfg_spy = !cfg_spy;
    util_console_print(cfg_spy ? "Spy mode ON" : "Spy mode OFF");
    return 1;
}

static int cmd_bbopt(const char *args)
{
    int n;
    // Without a readable number the setting stays as it is, so a bare "bbopt" just prints the
    // current value.
    if (sscanf(args, "%d", &n) == 1)
        cfg_billboard_optimize_lookahead = n;
    char text[64];
    snprintf(text, sizeof text, "Billboard optimization window is now %d",
             cfg_billboard_optimize_lookahead);
    util_console_print(text);
    return 1;
}

// Fills the viewed rider's exhaust pipe table: length, spread, gain and the
// band range, each defaulting by bike class.
static int cmd_pipe(const char *args)
{
    int local;
    rider *r = race_viewed_rider(&local);
    // The sound is looked up only once a rider is known to be viewed; a missing rider or a slot
    // without a sound refuses the line.
    engine_sound *snd = r ? race_slots.sound[race.viewed_slot] : nullptr;
    if (!r || !snd)
        return 0;
    const char *bike_class = rider_bike_class(r);
    // A null bike class is allowed and takes the second set of defaults.
    int four = bike_class && (strcmp(bike_class, "250f") == 0 || strcmp(bike_class, "450f") == 0);
    float length = four ? 5.0f : 1.75f, spread = four ? 0.918207f : 0.3f,
          gain = four ? -0.85f : -0.75f;
    int first = 0, last = 15;
    // sscanf stops at the first value it cannot read and leaves the rest at their defaults. On a
    // 450f, "pipe 6 0.5" gives length 6, spread 0.5, gain -0.85 and bands 0 to 15.
    sscanf(args, "%f %f %f %d %d", &length, &spread, &gain, &first, &last);
    enginesnd_pipe_table(&snd->profile, length, spread, gain, first, last);
    util_console_print("Pipe updated");
    return 1;
}

static int cmd_namedemo(const char *args)
{
    if (!demo_recording() || race.time_trial) {
        util_console_print("Not currently recording a demo");
        return 1;
    }
    while (isspace((unsigned char)*args))
        args++;
    // The name ends at the first white space and whatever follows is ignored.
    size_t n = 0;
    while (args[n] && !isspace((unsigned char)args[n]))
        n++;
    char name[CONSOLE_NAME_MAX + 1];
    // The length test comes first because args + n - 7 would otherwise point before the name.
    // "run1" gets the extension added, "run1.qzdemo" is kept as it is.
    int extension = !(n >= 7 && strncmp(args + n - 7, ".qzdemo", 7) == 0);
    // The extension counts towards the limit of 255: a bare name of 248 characters just fits and
    // one of 249 is refused, so the snprintf below never cuts a name.
    if (n + (extension ? 7 : 0) > CONSOLE_NAME_MAX) {
        util_console_print("Name too long");
        return 1;
    }
    // The precision is needed because args is not terminated at n. An empty argument becomes
    // ".qzdemo", which the leading-dot test below rejects.
    snprintf(name, sizeof name, "%.*s%s", (int)n, args, extension ? ".qzdemo" : "");
    // The recording is renamed inside the demos folder: no folders, no
    // hidden or empty names.
    if (name[0] == '.' || strchr(name, '/') || strchr(name, '\\') ||
        !str_ends_with(name, ".qzdemo")) {
        util_console_print("Bad demo name");
        return 1;
    }
    demo_name_recording(name);
    util_console_print("Demo name updated");
    return 1;
}

static int cmd_camangle(const char *args)
{
    int local;
    if (!race_viewed_rider(&local))
        return 0;
    float yaw, pitch;
    // Both angles must be read before the camera is touched, so a half-typed command changes
    // nothing.
    if (sscanf(args, "%f %f", &yaw, &pitch) != 2) {
        util_console_print("Usage: camangle <yaw> <pitch>");
        return 1;
    }
    // Angles are typed in degrees and kept in radians: 90 becomes about 1.571.
    view_trackside.yaw = yaw * (float)M_PI / 180.0f;
    view_trackside.pitch = pitch * (float)M_PI / 180.0f;
    // The rates are cleared so that an earlier turn does not carry the camera away from the angles
    // just set.
    view_trackside.yaw_rate = view_trackside.pitch_rate = 0;
    util_console_print("Camera aimed");
    return 1;
}

static int cmd_fov(const char *args)
{
    util_console_print(widget_slider_set_from_text(&cfg_fov, args) ? "fov set"
                                                                   : "Usage: fov <degrees>");
    return 1;
}

static int cmd_fpshist(const char *)
{
    char text[256] = "";
    int used = 0;
    int buckets = 0;
    // Without the hook the pointer is null, the loop is skipped and an empty line is printed.
    int *histogram = menu_hook.frame_histogram ? menu_hook.frame_histogram(&buckets) : nullptr;
    for (int i = 0; histogram && i < buckets; i++) {
        used += snprintf(text + used, sizeof text - used, "%d=%d ", 128 >> i, histogram[i]);
        // Each count is cleared once it is written, so the next fpshist shows the frames since
        // this one.
        histogram[i] = 0;
    }
    util_console_print(text);
    return 1;
}

static int cmd_forcereload(const char *)
{
    race.force_reload = 1;
    util_console_print("Track will be reloaded on next restart");
    return 1;
}

// The argument without the white space around it; 0 when it does not fit.
static int file_argument(const char *args, char *out, size_t cap)
{
    while (isspace((unsigned char)*args))
        args++;
    // Only the ends are trimmed, so a file name may contain spaces: "  my setup " becomes "my
    // setup".
    size_t n = strlen(args);
    while (n > 0 && isspace((unsigned char)args[n - 1]))
        n--;
    // One byte is kept for the terminator: a buffer of 1024 takes at most 1023 characters. On
    // refusal out is left unset, which is why callers test the result before using it.
    if (n >= cap)
        return 0;
    memcpy(out, args, n);
    out[n] = 0;
    return 1;
}

// Both setup commands go through the setup files, which keep every name
// inside the setups folder and save through a temporary file.
static int cmd_readsetup(const char *args)
{
    char name[1024];
    int ok = file_argument(args, name, sizeof name) && setup_file_read(name);
    util_console_print(ok ? "Setup updated" : "Error reading setup");
    net_note_rider_info_change();
    // The read setup rides at once, as a change in the setup menus does.
    int local = 0;
    rider *r = race_viewed_rider(&local);
    // A setup that was not read, or a viewed rider that is not the local one, leaves the rider
    // alone.
    if (ok && r && local)
        setup_apply_to_rider(r);
    return 1;
}

static int cmd_writesetup(const char *args)
{
    char name[1024];
    int ok = file_argument(args, name, sizeof name) && setup_file_write(name);
    util_console_print(ok ? "Setup written" : "Error writing setup");
    return 1;
}

// The first matching row wins, so a PREFIX name that begins another command's name would have to
// stand after it.
static const console_command commands[] = {
    {"savetrackinfo", WHOLE, cmd_savetrackinfo},
    {"renderstats", WHOLE, cmd_renderstats},
    {"togglespy", WHOLE, cmd_togglespy},
    {"bbopt", PREFIX, cmd_bbopt},
    {"pipe", PREFIX, cmd_pipe},
    {"namedemo", PREFIX, cmd_namedemo},
    {"camangle", PREFIX, cmd_camangle},
    {"fov", PREFIX, cmd_fov},
    {"fpshist", PREFIX, cmd_fpshist},
    {"forcereload", WHOLE, cmd_forcereload},
    {"readsetup", PREFIX, cmd_readsetup},
    {"writesetup", PREFIX, cmd_writesetup},
};

static int run_command(const char *rest)
{
    for (const console_command &c : commands) {
        size_t n = strlen(c.name);
        // A PREFIX match needs no space after the name: "fov 90" hands " 90" to the handler and
        // "fov90" hands it "90". A WHOLE match hands over an empty string.
        if (c.match == WHOLE ? strcmp(rest, c.name) == 0 : strncmp(rest, c.name, n) == 0)
            return c.run(rest + n);
    }
    return 0;
}

static int chat(const char *line)
{
    double now = menu_hook.game_clock ? menu_hook.game_clock() : 0;
    // The limit itself is still too early: after a line at 100.0 s, one at 102.0 is refused and
    // one at 102.1 goes through. A refusal does not move the stored time, so trying again does not
    // lengthen the wait.
    if (now <= console_last_chat_time + CONSOLE_CHAT_INTERVAL) {
        util_console_print("No one likes a spammer");
        return 0;
    }
    // Stored before sending, so a line that fails for want of a connection also starts the
    // interval.
    console_last_chat_time = now;
    // Nothing is printed here when it goes out: the server's copy comes back.
    if (!net_send_chat(line))
        util_console_print("Not connected to server");
    return 1;
}

int console_execute(const char *line)
{
    if (line[0] == '/' || line[0] == '\\')
        return run_command(line + 1);
    return chat(line);
}
