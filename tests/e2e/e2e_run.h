// Runs the real game for end-to-end tests: a temporary per-user folder, the
// built game data (or a fixture folder), no message boxes, an X server of
// the test's own, standard output and error captured to files, and a time
// limit after which the program is ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

// The run's files lie in one temporary folder, removed when the test ends:
// the per-user folder "home" beside the captured output, so that files a
// test keeps next to the home (home + ".trace") go with it.
struct e2e_run {
    std::string home; // temporary XDG_DATA_HOME
    std::string data; // QZ_HOME
    std::string out_path, err_path;
    int stdout_closed = 0; // standard output is a pipe nobody reads (closed)
    pid_t pid = -1;
    int status = -1; // exit status, or 128 + signal; -1 while running
    std::vector<std::string>
        wrapper;              // command run in front of the program (strace), none when empty
    unsigned long window = 0; // the program's window once e2e_launch found it
    std::string log_path;     // WENK_LOGFILE given to e2e_start; the per-user log when empty
    // The X display the program runs on: the test's (DISPLAY) unless set
    // between e2e_prepare and e2e_start. The helpers that take the run use
    // it; those that take a window, the test's.
    std::string display;
};

void e2e_write_file(const std::string &path, const std::string &text);
// In a child just forked: it gets sig when the test process ends, so that
// no game or server outlives a test that was stopped or crashed.
void e2e_child_dies_with_test(int sig);
int e2e_file_exists(const std::string &path);
// Files below path (relative names, sorted).
std::vector<std::string> e2e_list_tree(const std::string &path);
// Copies every file below from to the same place below to.
void e2e_copy_tree(const std::string &from, const std::string &to);
// How often what occurs in text.
int e2e_count(const std::string &text, const std::string &what);

// Sets up a run with a fresh per-user folder; windowed: its "@config" asks
// for a window instead of full screen. Temporary folders of tests come from
// ts_temp_dir.
void e2e_prepare(e2e_run *r, int windowed);
// Starts the program with args; env_extra adds or (with an empty value
// after "=") clears variables. An earlier run's regular "lastlog.txt" is
// removed first, so waits for log lines see this run's. 1 when started. A
// test that has no X server of its own yet gets one here, ended with the
// test.
int e2e_start(e2e_run *r, const std::vector<std::string> &args,
              const std::vector<std::string> &env_extra = {});
// Starts the program and waits until a player could use it: ready in its
// log ("GL_VERSION": the main menu is about to open; "MB texture memory
// used": a race is loaded; none for a run without a log), its window found
// and two frames drawn after that, so that keys sent now are taken. The
// window (also r->window); 0 when any of it did not come within the limit.
unsigned long e2e_launch(e2e_run *r, const std::vector<std::string> &args, const char *ready,
                         const std::vector<std::string> &env_extra = {});
// Waits up to seconds for the exit; 1 when it ended (status set).
int e2e_wait(e2e_run *r, double seconds);
// Starts and waits for the exit (killing it after the limit); the status.
int e2e_run_to_exit(e2e_run *r, const std::vector<std::string> &args,
                    const std::vector<std::string> &env_extra = {});
// Waits up to seconds for text in the log; 1 when it appeared.
int e2e_wait_log(e2e_run *r, const char *text, double seconds);
// Sends SIGTERM and waits for the exit; the status (killed after the limit).
int e2e_stop(e2e_run *r, int sig);
void e2e_finish(e2e_run *r);

std::string e2e_log(const e2e_run *r);
// Whether every part occurs in text, each after the one before it: 1 yes.
int e2e_in_order(const std::string &text, const std::vector<std::string> &parts);
std::string e2e_stderr(const e2e_run *r);
std::string e2e_user_file(const e2e_run *r, const char *name);

// A private X server (Xvfb) for one test, so that no other program's window
// lies over the game's or takes its keys while its pixels are read. Open
// points DISPLAY at it (the runs and the display helpers below use it);
// close ends the server and puts the old DISPLAY back.
struct e2e_display {
    pid_t pid = -1;
    std::string name;  // ":N", the DISPLAY it serves
    std::string saved; // DISPLAY before open
    int had_saved = 0;
    pid_t wm_pid = -1; // the window manager started on it, or -1
};
// Whether an X server can be started (Xvfb is installed).
int e2e_have_xvfb(void);
// 1 when the server is up (within the limit) and DISPLAY names it.
int e2e_display_open(e2e_display *d, int width, int height);
// Starts a window manager (evilwm) on the open display; 1 when it manages
// the screen (within the limit). Close ends it with the server.
int e2e_display_start_wm(e2e_display *d);
void e2e_display_close(e2e_display *d);

// X display helpers (the program's window found by its process id).
int e2e_have_display(void);
// The program's window titled "Trelvane"; 0 when none (within seconds).
unsigned long e2e_find_window(const e2e_run *r, double seconds);
// The window's size and title; 1 when read.
int e2e_window_info(unsigned long window, int *w, int *h, std::string *title);
// The X screen's size; 1 when read.
int e2e_screen_size(int *w, int *h);
// Asks the window to close as its close box does (WM_DELETE_WINDOW).
int e2e_close_window(unsigned long window);
// Types key names (xdotool) into the window.
int e2e_send_keys(unsigned long window, const std::vector<std::string> &keys);
// Presses and lets go each key (xdotool name) in r's window in turn, as a
// player does: each once the game has drawn two frames since the key
// before, because a key that changes the menu's screen makes the menu pass
// over the rest of that frame's keys. 1 when every key went.
int e2e_keys(e2e_run *r, const std::vector<std::string> &keys);
// The keys that type text: one a character, with names for the few that
// need them (space, "/", ":", ".").
std::vector<std::string> e2e_text_keys(const std::string &text);
// Waits until r's window has drawn n more frames; 1 when it did within
// seconds (or 0 when the program ended first).
int e2e_wait_frames(e2e_run *r, int n, double seconds);
// Moves the pointer to (x, y) in the window and lets the game see it there;
// 1 when done.
int e2e_move_pointer(unsigned long window, int x, int y);
// The same, then a click of the left button, as a player does.
int e2e_click(unsigned long window, int x, int y);
// Presses (down 1) or lets go one key (xdotool name) in r's window and leaves
// it so; 1 when done.
int e2e_hold_key(const e2e_run *r, const std::string &key, int down);
// Presses or releases one key (xdotool name) in the window and leaves it so.
int e2e_key_down(unsigned long window, const std::string &key);
int e2e_key_up(unsigned long window, const std::string &key);
// In a run with --editor: Tab (from the rider's view it reaches the editor's
// camera) and the save key until the saved file is written anew (the save
// replaces it); from another camera, or should a key be lost, the cycle
// comes round to the editor every fourth Tab. 1 when it was written.
int e2e_editor_save(e2e_run *r, unsigned long window, const std::string &saved_file);
// The same until saved() says the save key did its work (or failed as a
// test expects); 1 when it did.
int e2e_editor_save_until(e2e_run *r, unsigned long window, const std::function<int()> &saved);
