// trelvane_server: the race server's command line, the served track and
// the signals that stop it.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "terrain/track.h"
#include "tools/raceserver/server.h"

// Turns the command line into one server_config and hands it to server_run, which returns when a
// signal asks for a stop, the idle limit passes or the socket can't be opened. Defaults come first
// and options overwrite them; the track is loaded only after the whole command line is read, since
// both its folder and its digest may be given there. The config holds pointers into argv and the
// environment, not copies of the text. The process exits with 0 after a normal stop or the help
// text, 1 without a socket and 2 for a bad command line.
static const char usage_text[] =
    "usage: trelvane_server [options]\n"
    "Runs multiplayer races of Trelvane over UDP.\n"
    "\n"
    "  --port N              UDP port to listen on (default 19800)\n"
    "  --bind HOST           address to listen on (default: every address)\n"
    "  --track FOLDER        track folder to race (default rabbithill); QZ_HOME\n"
    "                        names the data folder that holds it\n"
    "  --digest HEX40        track digest to announce (default: the track's own)\n"
    "  --minutes M           timed part of a race, minutes (default 0: laps only)\n"
    "  --laps N              laps (after the time, in a timed race; default 3)\n"
    "  --start-delay S       seconds from a race's start to its gate drop (default 15)\n"
    "  --finish-wait S       seconds the others have after the winner (default 60)\n"
    "  --results-time S      seconds between a race done and the next (default 10)\n"
    "  --race-limit S        seconds after the gate drop that end a race (default 1800)\n"
    "  --password PW         password to join (also TRELVANE_SERVER_PASSWORD)\n"
    "  --no-arcade           forbid arcade physics\n"
    "  --off-course-bias S   seconds a rider may take to the next gate (sent to clients)\n"
    "  --off-course-scale F  factor on the others' time to the next gate (sent to clients)\n"
    "  --exit-after S        end once no client was seen for S seconds\n"
    "  --slots-per-address N players one IP address may be (default 4; raise it\n"
    "                        for players behind one router)\n"
    "  --help                this text\n"
    "\n"
    "The server holds 64 players. One line per event goes to standard output; an\n"
    "event repeated by one address is logged once per 10 s with a count. SIGTERM or\n"
    "SIGINT ends it cleanly: every client is told the server shuts down.\n";

// Bytes are stored as they are parsed, so a bad pair leaves the earlier bytes of out overwritten.
// That does no harm here: option() passes the failure on and main exits before the digest is used.
static int hex_digest(const char *hex, uint8_t out[20])
{
    if (strlen(hex) != 40)
        return 0;
    for (int i = 0; i < 20; i++) {
        unsigned v;
        // The width 2 keeps each call to its own pair although the string runs on: "a0ff..." gives
        // out[0] = 160, then out[1] = 255.
        if (sscanf(hex + 2 * i, "%2x", &v) != 1)
            return 0;
        out[i] = (uint8_t)v;
    }
    return 1;
}

// Loads the served track with the game's own loader, so the digest the
// clients compare against theirs is computed from the same files in the
// same order, and the gate counts of a lap are the game's. 1 when loaded;
// 0 leaves the digest zero (no client will accept the track, which the
// warning explains) and no gate counts (races end at their time limit).
static int served_track(server_config *cfg, int digest_given)
{
    char name[256], long_name[256];
    snprintf(name, sizeof name, "%s", cfg->track);
    if (!track_load(name, long_name, sizeof long_name)) {
        fprintf(stderr,
                "Warning: can't load track %s (QZ_HOME is the data folder); "
                "announcing %s\n",
                cfg->track, digest_given ? "the given digest" : "an empty track digest");
        // main goes on regardless of this result, so the server still starts; a digest from the
        // command line stays in cfg.
        return 0;
    }
    // A given digest was already stored by option() and must not be overwritten by the track's
    // own.
    if (!digest_given)
        memcpy(cfg->digest, track_digest, 20);
    cfg->first_lap_gates = current_track.checkpoint_count > 0 ? current_track.first_lap_count : 0;
    cfg->normal_lap_gates = current_track.checkpoint_count > 0 ? current_track.normal_lap_count : 0;
    cfg->start_gates = current_track.start_gate_count;
    track_free();
    printf("Track %s (%s), %d gates in the first lap and %d in the others, digest ", cfg->track,
           long_name, cfg->first_lap_gates, cfg->normal_lap_gates);
    for (int i = 0; i < 20; i++)
        printf("%02x", cfg->digest[i]);
    printf("\n");
    fflush(stdout);
    return 1;
}

// Only sets a flag. The loop in server_run sees it on its next pass, after a poll of at most 2 ms,
// and says farewell to the clients outside the handler.
static void on_signal(int) { server_request_stop(); }

static int read_number(const char *v, double low, double high, double *out)
{
    char *end;
    double d = strtod(v, &end);
    // The whole string must be a number, so "" and "12x" fail. The range test is negated because
    // strtod accepts "nan", which fails every comparison and is thus refused too.
    if (end == v || *end || !(d >= low && d <= high))
        return 0;
    *out = d;
    return 1;
}

// One option with its value; 1 when it was known and its value good.
static int option(server_config *cfg, const char *a, const char *v, int *digest_given)
{
    // The order of the chain matters: options with text values come before read_number, and those
    // after it can rely on d being within 0 to 1e9. A value over an option's own limit matches no
    // later branch either, so "--port 70000" ends in the last else like an unknown name.
    // Whole-number settings drop the fraction, while "--minutes 1.5" becomes 1.5 * 60 * 128 =
    // 11520 ticks.
    double d;
    if (!strcmp(a, "--bind"))
        cfg->bind_host = v;
    else if (!strcmp(a, "--track"))
        cfg->track = v;
    else if (!strcmp(a, "--password"))
        cfg->password = v;
    else if (!strcmp(a, "--digest"))
        return *digest_given = hex_digest(v, cfg->digest);
    else if (!read_number(v, 0, 1e9, &d))
        return 0;
    else if (!strcmp(a, "--port") && d < 65536)
        cfg->port = (int)d;
    else if (!strcmp(a, "--minutes") && d <= 600)
        cfg->length_ticks = (int)(d * 60 * 128);
    else if (!strcmp(a, "--laps") && d <= 1000)
        cfg->laps = (int)d;
    else if (!strcmp(a, "--start-delay") && d <= 3600)
        cfg->start_delay = d;
    else if (!strcmp(a, "--finish-wait") && d <= 36000)
        cfg->finish_wait = d;
    else if (!strcmp(a, "--results-time") && d <= 3600)
        cfg->results_time = d;
    else if (!strcmp(a, "--race-limit") && d <= 1e6)
        cfg->race_limit = d;
    else if (!strcmp(a, "--off-course-bias"))
        cfg->send_bias = 1, cfg->off_course_bias = (float)d;
    else if (!strcmp(a, "--off-course-scale"))
        cfg->send_scale = 1, cfg->off_course_scale = (float)d;
    else if (!strcmp(a, "--exit-after"))
        cfg->exit_after = d;
    else if (!strcmp(a, "--slots-per-address") && d >= 1 && d <= (double)SERVER_SLOTS)
        cfg->slots_per_address = (int)d;
    else
        return 0;
    return 1;
}

int main(int argc, char **argv)
{
    // Static, so whatever isn't set below starts at zero: no timed part, no idle exit, an empty
    // digest.
    static server_config cfg;
    cfg.port = UDP_DEFAULT_PORT;
    cfg.track = "rabbithill";
    cfg.laps = 3;
    cfg.start_delay = 15;
    cfg.finish_wait = 60;
    cfg.results_time = 10;
    cfg.race_limit = 1800;
    cfg.slots_per_address = SERVER_SLOTS_PER_ADDRESS;
    // Read before the options, so --password wins over the environment.
    cfg.password = getenv("TRELVANE_SERVER_PASSWORD");
    int digest_given = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(a, "--help")) {
            fputs(usage_text, stdout);
            return 0;
        }
        // Like --help, this takes no value, so it is handled before the test for a missing one.
        if (!strcmp(a, "--no-arcade")) {
            cfg.no_arcade = 1;
            continue;
        }
        if (!v || !option(&cfg, a, v, &digest_given)) {
            fprintf(stderr, "trelvane_server: bad option '%s'%s\n%s", a, v ? "" : " (no value)",
                    usage_text);
            return 2;
        }
        i++;
    }
    if (!track_folder_ok(cfg.track)) {
        fprintf(stderr, "trelvane_server: bad track folder name\n");
        return 2;
    }
    // Checked after the loop because the two options may come in either order: "--laps 0" is fine
    // with "--minutes 5" but not alone.
    if (cfg.laps == 0 && cfg.length_ticks == 0) {
        fprintf(stderr, "trelvane_server: a race needs laps or minutes\n");
        return 2;
    }
    served_track(&cfg, digest_given);
    // An empty password counts as none, so --password "" also cancels one from the environment.
    if (cfg.password && !*cfg.password)
        cfg.password = nullptr;
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Without this, writing to standard output after its reader has gone would kill the server.
    signal(SIGPIPE, SIG_IGN);
    return server_run(&cfg) ? 0 : 1;
}
