// The end-to-end harness: starting, watching and ending the real program.
#include "e2e_run.h"
#include "e2e_trace.h"

// Before the X headers, whose macros (None, Bool) its templates would meet.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char **environ;

// A generous limit: a run that hangs fails the test instead of the suite.
static const double E2E_LIMIT = 120;

static void pause_briefly(void)
{
    struct timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, 0);
}

static double monotonic_now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void collect_tree(const std::string &root, const std::string &rel,
                         std::vector<std::string> *out)
{
    DIR *d = opendir((root + rel).c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        std::string r = rel + "/" + e->d_name;
        struct stat st;
        if (lstat((root + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            collect_tree(root, r, out);
        else
            out->push_back(r.substr(1));
    }
    closedir(d);
}

std::vector<std::string> e2e_list_tree(const std::string &path)
{
    std::vector<std::string> out;
    collect_tree(path, "", &out);
    std::sort(out.begin(), out.end());
    return out;
}

void e2e_copy_tree(const std::string &from, const std::string &to)
{
    for (const std::string &f : e2e_list_tree(from))
        e2e_write_file(to + "/" + f, ts_read_file(from + "/" + f));
}

int e2e_count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

void e2e_write_file(const std::string &path, const std::string &text)
{
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

void e2e_child_dies_with_test(int sig)
{
    pid_t test = getppid();
    prctl(PR_SET_PDEATHSIG, sig);
    if (getppid() != test)
        _exit(1);
}

// The X servers open in this process: a test whose fixture opened none gets
// one when it starts the program, ended when the test ends.
static int displays_open;
static e2e_display display_for_test;

namespace {
struct end_display_for_test : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (display_for_test.pid > 0)
            e2e_display_close(&display_for_test);
    }
};
const int ending_displays =
    (::testing::UnitTest::GetInstance()->listeners().Append(new end_display_for_test), 1);
} // namespace

static void own_display_for_test(void)
{
    if (displays_open == 0 && e2e_have_xvfb())
        e2e_display_open(&display_for_test, 1024, 768);
}

int e2e_file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void e2e_prepare(e2e_run *r, int windowed)
{
    std::string run = ts_temp_dir("e2e_run");
    r->home = run + "/home";
    mkdir(r->home.c_str(), 0700);
    r->data = TRELVANE_DATA_DIR;
    r->out_path = run + "/out";
    r->err_path = run + "/err";
    r->pid = -1;
    r->status = -1;
    r->stdout_closed = 0;
    r->wrapper.clear();
    r->window = 0;
    r->display.clear();
    if (windowed)
        e2e_write_file(r->home + "/Trelvane/config", "video_mode=Windowed\n");
}

int e2e_start(e2e_run *r, const std::vector<std::string> &args,
              const std::vector<std::string> &env_extra)
{
    own_display_for_test();
    r->log_path.clear();
    if (r->display.empty() && getenv("DISPLAY"))
        r->display = getenv("DISPLAY");
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "XDG_DATA_HOME=", 14) && strncmp(*e, "QZ_HOME=", 8) &&
            strncmp(*e, "WENK_LOGFILE=", 13) && strncmp(*e, "DISPLAY=", 8))
            env.push_back(*e);
    if (!r->display.empty())
        env.push_back("DISPLAY=" + r->display);
    env.push_back("XDG_DATA_HOME=" + r->home);
    env.push_back("QZ_HOME=" + r->data);
    env.push_back("TRELVANE_NO_MESSAGE_BOX=1");
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.push_back("SDL_AUDIODRIVER=dummy");
    // Without a session's runtime folder the system libraries complain on
    // standard error, which some tests compare exactly: give the child its own.
    if (!getenv("XDG_RUNTIME_DIR")) {
        std::string run = r->home + "/run";
        if (mkdir(run.c_str(), 0700) == 0 || errno == EEXIST)
            env.push_back("XDG_RUNTIME_DIR=" + run);
    }
    // Sanitizer builds: leaks inside system libraries are not the game's.
    if (!getenv("LSAN_OPTIONS"))
        env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELVANE_SOURCE_DIR
                      "/tests/e2e/lsan_suppressions.txt");
    for (const std::string &x : env_extra) {
        std::string key = x.substr(0, x.find('=') + 1);
        env.erase(std::remove_if(
                      env.begin(), env.end(),
                      [&](const std::string &e) { return e.compare(0, key.size(), key) == 0; }),
                  env.end());
        if (x.size() > key.size())
            env.push_back(x);
        if (key == "WENK_LOGFILE=")
            r->log_path = x.substr(key.size());
    }
    std::vector<char *> argv, envp;
    static const std::string exe = TRELVANE_EXE;
    for (const std::string &w : r->wrapper)
        argv.push_back((char *)w.c_str());
    argv.push_back((char *)exe.c_str());
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(0);
    for (std::string &e : env)
        envp.push_back((char *)e.c_str());
    envp.push_back(0);
    // An earlier run's log in the same folder would answer the waits for
    // this run's lines; what a test planted there (a FIFO, a link) stays.
    struct stat st;
    std::string log = e2e_user_file(r, "lastlog.txt");
    if (lstat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(log.c_str());
    int pipe_fds[2] = {-1, -1};
    if (r->stdout_closed && pipe(pipe_fds) != 0)
        return 0;
    pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        e2e_child_dies_with_test(SIGKILL);
        int out = open(r->out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (r->stdout_closed) {
            close(pipe_fds[0]);
            close(out);
            out = pipe_fds[1];
        }
        int err = open(r->err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (r->wrapper.empty())
            execve(exe.c_str(), argv.data(), envp.data());
        else
            execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (r->stdout_closed) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
    r->pid = pid;
    r->status = -1;
    r->window = 0;
    return 1;
}

int e2e_wait(e2e_run *r, double seconds)
{
    if (r->pid <= 0)
        return r->status >= 0;
    double end = monotonic_now() + seconds;
    for (;;) {
        int st;
        pid_t p = waitpid(r->pid, &st, WNOHANG);
        if (p == r->pid) {
            r->status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            r->pid = -1;
            return 1;
        }
        if (monotonic_now() > end)
            return 0;
        pause_briefly();
    }
}

int e2e_stop(e2e_run *r, int sig)
{
    if (r->pid > 0) {
        kill(r->pid, sig);
        if (!e2e_wait(r, E2E_LIMIT)) {
            kill(r->pid, SIGKILL);
            e2e_wait(r, E2E_LIMIT);
        }
    }
    return r->status;
}

unsigned long e2e_launch(e2e_run *r, const std::vector<std::string> &args, const char *ready,
                         const std::vector<std::string> &env_extra)
{
    if (!e2e_start(r, args, env_extra) || (ready && !e2e_wait_log(r, ready, E2E_LIMIT)))
        return 0;
    r->window = e2e_find_window(r, E2E_LIMIT);
    if (!r->window || !e2e_wait_frames(r, 2, E2E_LIMIT))
        return 0;
    return r->window;
}

int e2e_run_to_exit(e2e_run *r, const std::vector<std::string> &args,
                    const std::vector<std::string> &env_extra)
{
    if (!e2e_start(r, args, env_extra))
        return -1;
    if (!e2e_wait(r, E2E_LIMIT))
        return e2e_stop(r, SIGKILL), -1;
    return r->status;
}

std::string e2e_user_file(const e2e_run *r, const char *name)
{
    return r->home + "/Trelvane/" + name;
}
std::string e2e_log(const e2e_run *r)
{
    return ts_read_file(r->log_path.empty() ? e2e_user_file(r, "lastlog.txt") : r->log_path);
}
std::string e2e_stderr(const e2e_run *r) { return ts_read_file(r->err_path); }

int e2e_in_order(const std::string &text, const std::vector<std::string> &parts)
{
    size_t at = 0;
    for (const std::string &p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos)
            return 0;
        at += p.size();
    }
    return 1;
}

int e2e_wait_log(e2e_run *r, const char *text, double seconds)
{
    double end = monotonic_now() + seconds;
    while (monotonic_now() < end) {
        if (e2e_log(r).find(text) != std::string::npos)
            return 1;
        if (r->pid <= 0 || e2e_wait(r, 0))
            return e2e_log(r).find(text) != std::string::npos;
        pause_briefly();
    }
    return 0;
}

void e2e_finish(e2e_run *r)
{
    if (r->pid > 0)
        e2e_stop(r, SIGKILL);
}

int e2e_have_display(void) { return getenv("DISPLAY") && *getenv("DISPLAY"); }

// The X server the run's program was started on.
static Display *open_run_display(const e2e_run *r)
{
    return XOpenDisplay(r->display.empty() ? 0 : r->display.c_str());
}

// Windows of other runs on the same display come and go while the tree is
// walked: one that vanished fails its query, not the test.
static int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// Finds a top-level window of pid titled "Trelvane" by its _NET_WM_PID.
static Window find_in(Display *d, Window w, Atom pid_atom, pid_t pid)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *prop = 0;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &prop) == Success &&
        prop) {
        unsigned long p = n ? *(unsigned long *)prop : 0;
        XFree(prop);
        char *name = 0;
        if (p == (unsigned long)pid && XFetchName(d, w, &name) && name) {
            int match = strcmp(name, "Trelvane") == 0;
            XFree(name);
            if (match)
                return w;
        }
    }
    Window root, parent, *kids = 0;
    unsigned nkids = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &nkids)) {
        for (unsigned i = 0; i < nkids && !found; i++)
            found = find_in(d, kids[i], pid_atom, pid);
        if (kids)
            XFree(kids);
    }
    return found;
}

unsigned long e2e_find_window(const e2e_run *r, double seconds)
{
    Display *d = open_run_display(r);
    if (!d)
        return 0;
    XSetErrorHandler(ignore_x_error);
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    double end = monotonic_now() + seconds;
    Window w = 0;
    while (!w && monotonic_now() < end && r->pid > 0) {
        // The program's own process: under a wrapper, the wrapper's child.
        w = find_in(d, DefaultRootWindow(d), pid_atom, e2e_game_pid(r));
        if (!w)
            pause_briefly();
    }
    XCloseDisplay(d);
    return w;
}

int e2e_window_info(unsigned long window, int *w, int *h, std::string *title)
{
    Display *d = XOpenDisplay(0);
    if (!d)
        return 0;
    XWindowAttributes a;
    int ok = XGetWindowAttributes(d, window, &a);
    if (ok) {
        *w = a.width;
        *h = a.height;
        char *name = 0;
        if (XFetchName(d, window, &name) && name) {
            *title = name;
            XFree(name);
        }
    }
    XCloseDisplay(d);
    return ok;
}

int e2e_screen_size(int *w, int *h)
{
    Display *d = XOpenDisplay(0);
    if (!d)
        return 0;
    *w = DisplayWidth(d, DefaultScreen(d));
    *h = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    return 1;
}

int e2e_close_window(unsigned long window)
{
    Display *d = XOpenDisplay(0);
    if (!d)
        return 0;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    int ok = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return ok;
}

// Runs xdotool with args on display (the process's DISPLAY when empty); 1
// when it exited with 0. Everything is made before the fork: riders of a
// test may steer from threads of their own.
static int xdotool(std::vector<std::string> args, const std::string &display = "")
{
    args.insert(args.begin(), "xdotool");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(0);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (display.empty() || strncmp(*e, "DISPLAY=", 8))
            env.push_back(*e);
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(0);
    pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        execvpe("xdotool", argv.data(), envp.data());
        _exit(127);
    }
    int st;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// xdotool's verb ("key", "keydown", "keyup") for the keys, sent to the
// window; 1 when it ran. Without a window manager the keyboard focus
// follows the pointer, so another program's window under it would take the
// keys: ours is focused first.
static int xdotool_keys(const std::string &display, unsigned long window, const char *verb,
                        const std::vector<std::string> &keys)
{
    std::vector<std::string> args = {"windowfocus", std::to_string(window), verb, "--window",
                                     std::to_string(window)};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args, display);
}

int e2e_move_pointer(unsigned long window, int x, int y)
{
    // The game reads the pointer's place once a frame: what comes next must
    // find it there.
    return xdotool({"windowfocus", std::to_string(window), "mousemove", "--window",
                    std::to_string(window), std::to_string(x), std::to_string(y), "sleep", "0.3"});
}

int e2e_click(unsigned long window, int x, int y)
{
    return e2e_move_pointer(window, x, y) &&
           xdotool({"click", "--window", std::to_string(window), "1"});
}

int e2e_send_keys(unsigned long window, const std::vector<std::string> &keys)
{
    return xdotool_keys("", window, "key", keys);
}

int e2e_key_down(unsigned long window, const std::string &key)
{
    return xdotool_keys("", window, "keydown", {key});
}

int e2e_key_up(unsigned long window, const std::string &key)
{
    return xdotool_keys("", window, "keyup", {key});
}

int e2e_hold_key(const e2e_run *r, const std::string &key, int down)
{
    return xdotool_keys(r->display, r->window, down ? "keydown" : "keyup", {key});
}

int e2e_wait_frames(e2e_run *r, int n, double seconds)
{
    Display *d = open_run_display(r);
    int event_base, error_base;
    if (!d || !XDamageQueryExtension(d, &event_base, &error_base)) {
        if (d)
            XCloseDisplay(d);
        return 0;
    }
    XSetErrorHandler(ignore_x_error);
    // Each buffer swap puts the frame into the window, which the server
    // reports as damage: one report a frame, as each is taken away. Only
    // what shows is damaged, so the window comes to the front (the windows
    // of a test's runs all open at the screen's corner). The server reports
    // the whole window once when the watch begins: that one is no frame.
    XRaiseWindow(d, r->window);
    Damage damage = XDamageCreate(d, r->window, XDamageReportNonEmpty);
    XSync(d, False);
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
    }
    XDamageSubtract(d, damage, None, None);
    XSync(d, False);
    double end = monotonic_now() + seconds;
    while (n > 0 && monotonic_now() < end && !e2e_wait(r, 0)) {
        if (!XPending(d)) {
            struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 20);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == event_base + XDamageNotify) {
            XDamageSubtract(d, damage, None, None);
            n--;
        }
    }
    XDamageDestroy(d, damage);
    XCloseDisplay(d);
    return n <= 0;
}

int e2e_keys(e2e_run *r, const std::vector<std::string> &keys)
{
    if (!r->window)
        r->window = e2e_find_window(r, E2E_LIMIT);
    for (const std::string &k : keys)
        if (!e2e_wait_frames(r, 2, E2E_LIMIT) || !xdotool_keys(r->display, r->window, "key", {k}))
            return 0;
    return 1;
}

std::vector<std::string> e2e_text_keys(const std::string &text)
{
    std::vector<std::string> keys;
    for (char c : text)
        keys.push_back(c == ' '   ? "space"
                       : c == '/' ? "slash"
                       : c == ':' ? "colon"
                       : c == '.' ? "period"
                                  : std::string(1, c));
    return keys;
}

int e2e_have_xvfb(void)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        end = end == std::string::npos ? dirs.size() : end;
        if (access((dirs.substr(at, end - at) + "/Xvfb").c_str(), X_OK) == 0)
            return 1;
        at = end + 1;
    }
    return 0;
}

int e2e_display_open(e2e_display *d, int width, int height)
{
    d->pid = d->wm_pid = -1;
    const char *old = getenv("DISPLAY");
    d->had_saved = old != 0;
    d->saved = old ? old : "";
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        e2e_child_dies_with_test(SIGTERM);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Without -noreset the server starts over each time its last client
        // leaves, and refuses the connections that come meanwhile: the harness
        // connects and leaves often, the program may not have connected yet.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", (char *)0);
        _exit(127);
    }
    close(fds[1]);
    d->pid = pid;
    displays_open++;
    // The server writes its display number once it takes connections.
    char number[16] = {0};
    size_t n = 0;
    double end = monotonic_now() + E2E_LIMIT;
    while (n < sizeof number - 1 && monotonic_now() < end) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t got = read(fds[0], number + n, sizeof number - 1 - n);
        if (got <= 0)
            break;
        n += (size_t)got;
        if (memchr(number, '\n', n))
            break;
    }
    close(fds[0]);
    if (!n || !memchr(number, '\n', n)) {
        e2e_display_close(d);
        return 0;
    }
    *strchr(number, '\n') = 0;
    d->name = std::string(":") + number;
    setenv("DISPLAY", d->name.c_str(), 1);
    return 1;
}

// A window manager that manages the screen names its check window on the
// root. (Asking for the root's redirect to see whether it is taken would
// take it from a manager still starting, which then gives up.)
static int wm_running(void)
{
    Display *d = XOpenDisplay(0);
    if (!d)
        return 0;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), type;
    int format;
    unsigned long n = 0, after;
    unsigned char *prop = 0;
    int found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &n, &after, &prop) == Success &&
                prop && n == 1;
    if (prop)
        XFree(prop);
    XCloseDisplay(d);
    return found;
}

int e2e_display_start_wm(e2e_display *d)
{
    pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        e2e_child_dies_with_test(SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // "fixed" is built into the X server; the default font may be missing.
        execlp("evilwm", "evilwm", "-fn", "fixed", (char *)0);
        _exit(127);
    }
    d->wm_pid = pid;
    for (double end = monotonic_now() + E2E_LIMIT; monotonic_now() < end; pause_briefly()) {
        if (wm_running())
            return 1;
        if (waitpid(pid, 0, WNOHANG) == pid) {
            d->wm_pid = -1;
            return 0;
        }
    }
    return 0;
}

void e2e_display_close(e2e_display *d)
{
    if (d->pid <= 0)
        return;
    if (d->wm_pid > 0) {
        kill(d->wm_pid, SIGTERM);
        waitpid(d->wm_pid, 0, 0);
        d->wm_pid = -1;
    }
    kill(d->pid, SIGTERM);
    waitpid(d->pid, 0, 0);
    d->pid = -1;
    displays_open--;
    if (d->had_saved)
        setenv("DISPLAY", d->saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// The file's inode, 0 when there is none: a save replaces the file, so a new
// inode shows it was written anew.
static ino_t inode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int e2e_editor_save_until(e2e_run *r, unsigned long window, const std::function<int()> &saved)
{
    r->window = window;
    for (int i = 0; i < 8 && !saved(); i++) {
        if (!e2e_keys(r, {"Tab", "s"}))
            break;
        for (int k = 0; k < 10 && !saved(); k++)
            e2e_wait_frames(r, 1, E2E_LIMIT);
    }
    return saved();
}

int e2e_editor_save(e2e_run *r, unsigned long window, const std::string &saved_file)
{
    ino_t before = inode_of(saved_file);
    return e2e_editor_save_until(r, window, [&] { return inode_of(saved_file) != before; });
}
