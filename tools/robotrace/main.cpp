// robotrace: races a field of robots headless on a track, one race per seed
// in processes of their own, and reports what a player would see go wrong:
// falls, missed gates, bikes left lying, falls after the finish, how fast
// the field leaves the start and how much slower its first lap is.
//
//   robotrace [--data DIR] [--track NAME] [--robots N] [--laps N]
//             [--seeds N] [--first-seed N] [--jobs N] [--skill N]
//             [--events] [--details] [--map FROM,TO] [--trace ROBOT,FROM,TO]
//
// --map prints the field from above each second from FROM to TO seconds
// after the drop (best with --seeds 1 --jobs 1); --trace prints one robot's
// riding and driving eight times a second over that time, in the first
// seed's race.
// Each race starts from a fresh per-user folder, so only the game data's
// shipped lines are read, and nothing is written back to the data.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tools/robotrace/rr.h"

static_assert(sizeof(rr_race) < 60000, "a race's result must fit a pipe's buffer");

namespace {

int parse_int(const char *s, int lo, int hi, int *out)
{
    char *end;
    long v = strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi)
        return 0;
    *out = (int)v;
    return 1;
}

int parse_args(int argc, char **argv, rr_options *o)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        int ok = 1, used = 1;
        if (!strcmp(a, "--events"))
            o->events = 1, used = 0;
        else if (!strcmp(a, "--details"))
            o->details = 1, used = 0;
        else if (!v)
            ok = 0;
        else if (!strcmp(a, "--data"))
            o->data = v;
        else if (!strcmp(a, "--track"))
            o->track = v;
        else if (!strcmp(a, "--robots"))
            ok = parse_int(v, 1, RR_MAX_ROBOTS, &o->robots);
        else if (!strcmp(a, "--laps"))
            ok = parse_int(v, 1, 100, &o->laps);
        else if (!strcmp(a, "--seeds"))
            ok = parse_int(v, 1, 10000, &o->seeds);
        else if (!strcmp(a, "--first-seed"))
            ok = parse_int(v, 0, 1 << 30, &o->first_seed);
        else if (!strcmp(a, "--jobs"))
            ok = parse_int(v, 1, 64, &o->jobs);
        else if (!strcmp(a, "--skill"))
            ok = parse_int(v, 0, 2, &o->skill);
        else if (!strcmp(a, "--map"))
            ok = sscanf(v, "%f,%f", &o->map_from, &o->map_to) == 2;
        else if (!strcmp(a, "--trace"))
            ok = sscanf(v, "%d,%f,%f", &o->trace_slot, &o->trace_from, &o->trace_to) == 3;
        else
            ok = 0;
        if (!ok) {
            fprintf(stderr,
                    "usage: %s [--data DIR] [--track NAME] [--robots N] [--laps N] [--seeds N] "
                    "[--first-seed N] [--jobs N] [--skill 0-2] [--events] [--details] "
                    "[--map FROM,TO] [--trace ROBOT,FROM,TO]\n",
                    argv[0]);
            return 0;
        }
        i += used;
    }
    return 1;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// One race in a child process with its own per-user folder; the result
// goes back through fd.
[[noreturn]] void race_child(const rr_options *o, int seed, int fd)
{
    static rr_race result;
    char home[] = "/tmp/robotrace-XXXXXX";
    int ok = mkdtemp(home) != nullptr;
    if (ok) {
        std::string log = std::string(home) + "/lastlog.txt";
        setenv("QZ_HOME", o->data, 1);
        setenv("XDG_DATA_HOME", home, 1);
        setenv("WENK_LOGFILE", log.c_str(), 1);
        ok = rr_run_race(o, seed, &result);
        nftw(home, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    if (!ok)
        result.seed = seed, result.ok = 0;
    fflush(stdout); // what the race printed: _exit does not flush
    const char *p = (const char *)&result;
    size_t left = sizeof result;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0)
            _exit(1);
        p += n, left -= (size_t)n;
    }
    _exit(0);
}

// Reads one finished child's result; 0 on a short read.
int read_result(int fd, rr_race *out)
{
    char *p = (char *)out;
    size_t left = sizeof *out;
    while (left > 0) {
        ssize_t n = read(fd, p, left);
        if (n <= 0)
            return 0;
        p += n, left -= (size_t)n;
    }
    return 1;
}

struct child {
    pid_t pid;
    int fd, index;
};

// Runs the seeds, at most o->jobs at a time.
void run_all(const rr_options *o, rr_race *races)
{
    child running[64];
    int live = 0, next = 0;
    while (next < o->seeds || live > 0) {
        while (next < o->seeds && live < o->jobs) {
            int fds[2];
            races[next].seed = o->first_seed + next;
            if (pipe(fds) != 0) {
                perror("robotrace: pipe");
                next++;
                continue;
            }
            fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                race_child(o, o->first_seed + next, fds[1]);
            }
            close(fds[1]);
            if (pid < 0) {
                perror("robotrace: fork");
                close(fds[0]);
                next++;
                continue;
            }
            running[live++] = {pid, fds[0], next++};
        }
        int status;
        pid_t done = wait(&status);
        for (int k = 0; k < live; k++) {
            if (running[k].pid != done)
                continue;
            rr_race *r = &races[running[k].index];
            int seed = r->seed;
            if (!read_result(running[k].fd, r) || !WIFEXITED(status))
                r->seed = seed, r->ok = 0;
            close(running[k].fd);
            running[k] = running[--live];
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    rr_options o = {
        TRELVANE_BINARY_DIR "/data", "rabbithill", 40, 5, 0, 1, 12, 6, 0, 0, 0, 0, -1, 0, 0};
    if (!parse_args(argc, argv, &o))
        return 2;
    rr_race *races = (rr_race *)calloc((size_t)o.seeds, sizeof(rr_race));
    if (!races) {
        fprintf(stderr, "robotrace: out of memory\n");
        return 1;
    }
    printf("%d robots on %s, %d laps, seeds %d-%d, skill %d, data %s\n", o.robots, o.track, o.laps,
           o.first_seed, o.first_seed + o.seeds - 1, o.skill, o.data);
    run_all(&o, races);
    int ok = rr_report(&o, races, o.seeds);
    free(races);
    return ok ? 0 : 1;
}
