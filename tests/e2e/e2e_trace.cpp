// strace around the real game (see e2e_trace.h).
#include "e2e_trace.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "e2e_run.h"

namespace {

void nap(double seconds)
{
    // The fraction is split off because tv_nsec must stay below 1e9: 0.01 becomes 0 s and 10000000
    // ns.
    timespec t = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    nanosleep(&t, nullptr);
}

int traced(pid_t pid)
{
    std::string status = ts_read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("TracerPid:");
    // The 10 skips "TracerPid:" itself; atoi passes over the blank after it, and 0 means no tracer
    // is attached.
    return at != std::string::npos && atoi(status.c_str() + at + 10) != 0;
}

} // namespace

int e2e_trace_available(void)
{
    // Tracing a trivial command tests the installation and the permission to trace in one go.
    return system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

pid_t e2e_trace_attach(const e2e_run *r, const std::vector<std::string> &args,
                       const std::string &log)
{
    pid_t game = e2e_game_pid(r);
    if (game <= 0)
        return -1;
    std::vector<std::string> words = {"strace", "-qq", "-o", log, "-p", std::to_string(game)};
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, so words must stay unchanged until the exec.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back((char *)w.c_str());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp("strace", argv.data());
        // _exit keeps a failed child from running the test process's exit handlers.
        _exit(127);
    }
    // fork returns before strace has attached, so the game's own status is polled, for about 5 s.
    for (int i = 0; pid > 0 && i < 500 && !traced(game); i++)
        nap(0.01);
    return pid > 0 && traced(game) ? pid : -1;
}

void e2e_trace_end(pid_t tracer)
{
    if (tracer <= 0)
        return;
    for (int i = 0; i < 1000; i++) {
        if (waitpid(tracer, nullptr, WNOHANG) == tracer)
            return;
        nap(0.01);
    }
    // After about 10 s strace is killed, so the blocking wait below can reap it.
    kill(tracer, SIGKILL);
    waitpid(tracer, nullptr, 0);
}

void e2e_trace_opens(e2e_run *r, const std::string &log)
{
    r->wrapper = {"strace", "-f", "-qq", "-o", log, "-e", "trace=open,openat,openat2,creat", "--"};
}

pid_t e2e_game_pid(const e2e_run *r)
{
    if (r->pid <= 0)
        return -1;
    if (r->wrapper.empty())
        return r->pid;
    // strace may not have forked the game yet; an empty list reads as 0 and is tried again.
    for (int i = 0; i < 500; i++) {
        std::string children = ts_read_file("/proc/" + std::to_string(r->pid) + "/task/" +
                                            std::to_string(r->pid) + "/children");
        int child = atoi(children.c_str());
        if (child > 0)
            return child;
        nap(0.01);
    }
    return -1;
}

std::vector<std::string> e2e_opened_paths(const std::string &log)
{
    std::vector<std::string> out;
    std::string text = ts_read_file(log);
    for (size_t at = 0; (at = text.find("open", at)) != std::string::npos; at++) {
        size_t q = text.find('"', at), end = q == std::string::npos ? q : text.find('"', q + 1);
        size_t eol = text.find('\n', at);
        // A call with no quoted path on its own line is passed over, not given the next line's
        // path.
        if (q == std::string::npos || end == std::string::npos ||
            (eol != std::string::npos && q > eol))
            continue;
        out.push_back(text.substr(q + 1, end - q - 1));
        // Going on from the closing quote keeps an "open" inside a path, as in "/a/open.png", from
        // matching again.
        at = end;
    }
    return out;
}
