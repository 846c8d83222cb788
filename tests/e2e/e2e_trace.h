// Watching and stopping the real game at its system calls with strace: the
// crash-safety tests kill it with SIGKILL on the Nth call of a kind (strace's
// fault injection), the file-access tests list every file it opens.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct e2e_run;

// 1 when strace can trace here (installed, and ptrace allowed).
int e2e_trace_available(void);
// Attaches strace to the running game's main thread with the options args
// (such as "-e", "inject=rename:signal=KILL:when=3"), its output in log;
// returns once the game is traced. strace's process id, or -1.
pid_t e2e_trace_attach(const e2e_run *r, const std::vector<std::string> &args,
                       const std::string &log);
// Waits for strace to end (after the game) and reaps it.
void e2e_trace_end(pid_t tracer);
// Makes the next e2e_start run the game under strace from its first
// instruction, every path it opens written to log.
void e2e_trace_opens(e2e_run *r, const std::string &log);
// The game's own process id when it runs under the wrapper (r->pid is then
// strace); r->pid otherwise. -1 when it cannot be found.
pid_t e2e_game_pid(const e2e_run *r);
// Paths of every open in an strace log of e2e_trace_opens.
std::vector<std::string> e2e_opened_paths(const std::string &log);
