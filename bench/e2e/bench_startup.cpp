// Whole-process figure: start the game, wait for its first frame, ask it to
// quit with SIGTERM and wait for the exit. Needs an X display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "tests/support/ts_file.h"

// Times whole runs of the game: each iteration forks it with a private home folder, polls its log
// for a marker text, sends SIGTERM and collects the exit status. The folder and its config are
// made once before the loop and removed after it. The log is deleted before each run, because a
// marker left by the previous one would end the wait at once. The poll sleeps a millisecond per
// round, which limits how finely the start is resolved.
static void pause_briefly(void)
{
    struct timespec ts = {0, 1000 * 1000};
    nanosleep(&ts, 0);
}

static int log_has(const std::string &path, const char *text)
{
    return ts_read_file(path).find(text) != std::string::npos;
}

static pid_t start_game(const std::string &home)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The environment is changed after the fork, so these settings reach the game but not the
        // benchmark process.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", TRELVANE_BINARY_DIR "/data", 1);
        setenv("TRELVANE_NO_MESSAGE_BOX", "1", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("WENK_LOGFILE");
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(TRELVANE_BINARY_DIR "/trelvane", "trelvane", "--width", "320", "--height", "240",
              (char *)0);
        // Reached only when execl fails; _exit skips the exit handlers and the buffered output
        // inherited from the parent.
        _exit(127);
    }
    return pid;
}

static void BM_StartupToFirstFrameAndShutdown(benchmark::State &state)
{
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    // mkdtemp overwrites the X's in place, so this has to be a writable array; afterwards it holds
    // the real path.
    char dir[] = "/tmp/trelvane-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string home = dir;
    mkdir((home + "/Trelvane").c_str(), 0755);
    if (!ts_write_file(home + "/Trelvane/config", "video_mode=Windowed\n")) {
        state.SkipWithError("no settings file");
        return;
    }
    std::string log = home + "/Trelvane/lastlog.txt";
    for (auto _ : state) {
        unlink(log.c_str());
        pid_t pid = start_game(home);
        while (!log_has(log, "GL_EXTENSIONS: ") && waitpid(pid, 0, WNOHANG) == 0)
            pause_briefly();
        kill(pid, SIGTERM);
        int st;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            state.SkipWithError("the game did not run and quit cleanly");
            break;
        }
    }
    unlink(log.c_str());
    unlink((home + "/Trelvane/config").c_str());
    rmdir((home + "/Trelvane").c_str());
    rmdir(dir);
}
BENCHMARK(BM_StartupToFirstFrameAndShutdown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
