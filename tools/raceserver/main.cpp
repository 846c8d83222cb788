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

static void usage(void)
{
    fprintf(stderr, "usage: trelvane_server [--port N] [--bind HOST] [--track FOLDER] "
                    "[--digest HEX40] [--laps N] [--password PW] [--no-arcade] [--exit-after S]\n"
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
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        int ok = 1;
        if (!strcmp(a, "--no-arcade")) { cfg.no_arcade = 1; continue; }
        if (!v) { usage(); return 2; }
        if (!strcmp(a, "--port")) ok = sscanf(v, "%d", &cfg.port) == 1 && cfg.port >= 0 && cfg.port < 65536;
        else if (!strcmp(a, "--bind")) cfg.bind_host = v;
        else if (!strcmp(a, "--track")) cfg.track = v;
        else if (!strcmp(a, "--digest")) ok = hex_digest(v, cfg.digest);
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
    if (cfg.password && !*cfg.password)
        cfg.password = nullptr;
    return server_run(&cfg) ? 0 : 1;
}
