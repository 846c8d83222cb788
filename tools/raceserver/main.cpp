// trelvane_server: command line of the race server.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/rmd160.h"
#include "terrain/track.h"
#include "tools/raceserver/server.h"

static int hex_digest(const char *hex, uint8_t out[20])
{
    if (strlen(hex) != 40)
        return 0;
    for (int i = 0; i < 20; i++) {
        unsigned v;
        if (sscanf(hex + 2 * i, "%2x", &v) != 1)
            return 0;
        out[i] = (uint8_t)v;
    }
    return 1;
}

// Loads the served track with the game's own loader, so the digest the
// clients compare against theirs is computed from the same files in the
// same order. 1 when loaded; 0 leaves the digest zero (no client will
// accept the track, which the warning explains).
static int served_track_digest(const char *folder, uint8_t out[20])
{
    char name[256], long_name[256];
    snprintf(name, sizeof name, "%s", folder);
    memset(out, 0, 20);
    if (!track_load(name, long_name, sizeof long_name)) {
        fprintf(stderr, "Warning: can't load track %s (QZ_HOME is the data folder); "
                        "announcing an empty track digest\n", folder);
        return 0;
    }
    memcpy(out, track_digest, 20);
    track_free();
    printf("Track %s (%s), digest ", folder, long_name);
    for (int i = 0; i < 20; i++)
        printf("%02x", out[i]);
    printf("\n");
    fflush(stdout);
    return 1;
}

static void usage(void)
{
    fprintf(stderr, "usage: trelvane_server [--port N] [--bind HOST] [--track FOLDER] "
                    "[--digest HEX40 (default: the track's own)] [--laps N] [--password PW] [--no-arcade] [--exit-after S]\n"
                    "the password may also come from TRELVANE_SERVER_PASSWORD\n");
}

int main(int argc, char **argv)
{
    server_config cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.port = UDP_DEFAULT_PORT;
    cfg.track = "rabbithill";
    cfg.laps = 3;
    cfg.password = getenv("TRELVANE_SERVER_PASSWORD");
    int digest_given = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        int ok = 1;
        if (!strcmp(a, "--no-arcade")) { cfg.no_arcade = 1; continue; }
        if (!v) { usage(); return 2; }
        if (!strcmp(a, "--port")) ok = sscanf(v, "%d", &cfg.port) == 1 && cfg.port >= 0 && cfg.port < 65536;
        else if (!strcmp(a, "--bind")) cfg.bind_host = v;
        else if (!strcmp(a, "--track")) cfg.track = v;
        else if (!strcmp(a, "--digest")) ok = digest_given = hex_digest(v, cfg.digest);
        else if (!strcmp(a, "--laps")) ok = sscanf(v, "%d", &cfg.laps) == 1 && cfg.laps >= 0;
        else if (!strcmp(a, "--password")) cfg.password = v;
        else if (!strcmp(a, "--exit-after")) ok = sscanf(v, "%lf", &cfg.exit_after) == 1;
        else ok = 0;
        if (!ok) { usage(); return 2; }
        i++;
    }
    if (!track_folder_ok(cfg.track)) {
        fprintf(stderr, "bad track folder name\n");
        return 2;
    }
    if (!digest_given)
        served_track_digest(cfg.track, cfg.digest);
    if (cfg.password && !*cfg.password)
        cfg.password = nullptr;
    return server_run(&cfg) ? 0 : 1;
}
