// The race server and a key-steered player for network end-to-end tests.
#include "e2e_net.h"

#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

void nap(double seconds)
{
    timespec t = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    nanosleep(&t, nullptr);
}

double now_s(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

} // namespace

int e2e_server_start(e2e_server *s, const std::vector<std::string> &args, int port)
{
    s->home = ts_temp_dir("e2e_server");
    s->out_path = s->home + "/out";
    s->status = -1;
    s->port = 0; // read back from the log: with port 0 the system picks a free one
    std::vector<std::string> all = {TRELVANE_BINARY_DIR "/tools/raceserver/trelvane_server",
                                    "--port", std::to_string(port), "--bind", "127.0.0.1"};
    all.insert(all.end(), args.begin(), args.end());
    s->pid = fork();
    if (s->pid == 0) {
        e2e_child_dies_with_test(SIGKILL);
        int out = open(s->out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("QZ_HOME", TRELVANE_DATA_DIR, 1);
        setenv("XDG_DATA_HOME", s->home.c_str(), 1);
        unsetenv("TRELVANE_SERVER_PASSWORD");
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (s->pid <= 0 || !e2e_server_wait(s, "Listening on port", 1, 60))
        return 0;
    std::string log = e2e_server_log(s);
    return sscanf(log.c_str() + log.find("Listening on port"), "Listening on port %d", &s->port) ==
               1 &&
           s->port > 0;
}

std::string e2e_server_log(const e2e_server *s) { return ts_read_file(s->out_path); }

std::string e2e_server_target(const e2e_server *s)
{
    return "127.0.0.1:" + std::to_string(s->port);
}

int e2e_server_count(const e2e_server *s, const char *text)
{
    std::string out = e2e_server_log(s);
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        n++;
    return n;
}

int e2e_server_wait(e2e_server *s, const char *text, int count, double seconds)
{
    for (double end = now_s() + seconds; now_s() < end; nap(0.02))
        if (e2e_server_count(s, text) >= count)
            return 1;
    return e2e_server_count(s, text) >= count;
}

int e2e_server_stop(e2e_server *s, int sig)
{
    if (s->pid > 0) {
        kill(s->pid, sig);
        int st = 0;
        waitpid(s->pid, &st, 0);
        s->status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        s->pid = -1;
    }
    return s->status;
}

void e2e_server_finish(e2e_server *s) { e2e_server_stop(s); }

void e2e_net_prepare(e2e_run *r, const std::string &config)
{
    e2e_prepare(r, 1);
    e2e_write_file(r->home + "/Trelvane/config", "video_mode=Windowed\n" + config);
}

std::vector<e2e_gate> e2e_course(const std::string &data, const char *track, int laps)
{
    std::string text = ts_read_file(data + "/" + track + "/timing_gates");
    std::vector<e2e_gate> gates, out;
    size_t at = text.find("checkpoints:");
    if (at == std::string::npos)
        return out;
    const char *p = text.c_str() + at + strlen("checkpoints:");
    e2e_gate g;
    float y, dx, dy, dz;
    int used = 0;
    while (sscanf(p, " %f [ %f %f %f ] [ %f %f %f ]%n", &g.radius, &g.x, &y, &g.z, &dx, &dy, &dz,
                  &used) == 7) {
        gates.push_back(g);
        p += used;
    }
    auto lap = [&](const char *name) {
        std::vector<int> list;
        size_t k = text.find(name);
        const char *q = k == std::string::npos ? "" : text.c_str() + k + strlen(name);
        int v, n;
        while (sscanf(q, " %d%n", &v, &n) == 1) {
            list.push_back(v % 100000);
            q += n;
        }
        return list;
    };
    std::vector<int> first = lap("firstlap:"), normal = lap("normallap:");
    for (int i : first)
        if (i >= 0 && i < (int)gates.size())
            out.push_back(gates[i]);
    for (int l = 1; l < laps; l++)
        for (int i : normal)
            if (i >= 0 && i < (int)gates.size())
                out.push_back(gates[i]);
    return out;
}

namespace {

// The newest whole line the first-person view printed: race time, eye
// position and the view's right (x) and backward (z) axes.
struct view_print {
    double t;
    float p[3], x[3], z[3];
};

int last_view(const std::string &path, view_print *v)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    char tail[4096];
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    long from = size > (long)sizeof tail - 1 ? size - (long)sizeof tail + 1 : 0;
    fseek(f, from, SEEK_SET);
    size_t n = fread(tail, 1, sizeof tail - 1, f);
    fclose(f);
    tail[n] = 0;
    char *end = strrchr(tail, '\n');
    if (!end)
        return 0;
    *end = 0;
    char *start = strrchr(tail, '\n');
    start = start ? start + 1 : tail;
    return sscanf(start, "t=%lf p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f", &v->t,
                  &v->p[0], &v->p[1], &v->p[2], &v->x[0], &v->x[1], &v->x[2], &v->z[0], &v->z[1],
                  &v->z[2]) == 10;
}

// A key held or let go, sent only when that changes.
struct held_key {
    const char *name;
    int down;
};

void hold(const e2e_run *r, held_key *k, int down)
{
    if (k->down == down)
        return;
    e2e_hold_key(r, k->name, down);
    k->down = down;
}

// Whether a rider who has got going is stuck: he has not moved 3 ft in 3 s
// of race time. Then he backs up for 2 s, turning the other way each time.
struct stuck_watch {
    float at[2];
    double since, backing_until;
    int have, started, tries;
};

int stuck_backing(stuck_watch *w, const view_print &v)
{
    if (v.t < w->backing_until)
        return 1;
    int moved = w->have && hypotf(v.p[0] - w->at[0], v.p[2] - w->at[1]) > 3;
    if (!w->have || moved) {
        w->started = w->started || moved;
        w->have = 1;
        w->at[0] = v.p[0];
        w->at[1] = v.p[2];
        w->since = v.t;
        return 0;
    }
    if (!w->started || v.t - w->since < 3)
        return 0;
    w->backing_until = v.t + 2;
    w->since = w->backing_until;
    w->tries++;
    return 1;
}

} // namespace

int e2e_ride(e2e_run *r, unsigned long window, const std::vector<e2e_gate> &course,
             const std::function<int()> &done, double seconds, const e2e_gate *park)
{
    r->window = window;
    held_key throttle = {"x", 0}, left = {"Left", 0}, right = {"Right", 0}, back = {"b", 0};
    held_key brakes[2] = {{"c", 0}, {"v", 0}};
    double stop_by = 0; // while braking to a stand after done()
    size_t next = 0;
    view_print v, before = {};
    int have_before = 0, ok = 0;
    float speed = 0;
    std::vector<e2e_gate> off;
    stuck_watch stuck = {};
    for (double end = now_s() + seconds; now_s() < end; nap(0.03)) {
        if (!ok && (ok = done())) {
            // Without a place to go, stop where he is: a rider let go at
            // speed rolls on and falls over, maybe onto something he then
            // cannot back off.
            if (!park) {
                stop_by = now_s() + 10;
                end = stop_by;
                hold(r, &throttle, 0);
                hold(r, &left, 0);
                hold(r, &right, 0);
                hold(r, &back, 0);
                for (held_key &b : brakes)
                    hold(r, &b, 1);
                continue;
            }
            // Out of the others' way: slowly off the course to the place given.
            off = {*park, *park};
            end = now_s() + 30;
            next = 0;
        }
        const std::vector<e2e_gate> &to = ok ? off : course;
        if (ok && next > 0)
            break;
        if (e2e_wait(r, 0) || !last_view(r->out_path, &v))
            continue;
        if (stop_by > 0) {
            if (have_before && v.t - before.t >= 0.25) {
                speed =
                    hypotf(v.p[0] - before.p[0], v.p[2] - before.p[2]) / (float)(v.t - before.t);
                before = v;
                if (speed < 1)
                    break;
            }
            continue;
        }
        // Wedged against a bank or a fence: back out, as a player would.
        if (!ok && stuck_backing(&stuck, v)) {
            hold(r, &throttle, 0);
            hold(r, &left, stuck.tries % 2 == 0);
            hold(r, &right, stuck.tries % 2 == 1);
            hold(r, &back, 1);
            continue;
        }
        hold(r, &back, 0);
        if (have_before && v.t - before.t >= 0.25) {
            speed = hypotf(v.p[0] - before.p[0], v.p[2] - before.p[2]) / (float)(v.t - before.t);
            before = v;
        } else if (!have_before) {
            before = v;
            have_before = 1;
        }
        const e2e_gate &g = to[next < to.size() ? next : to.size() - 1];
        float dx = g.x - v.p[0], dz = g.z - v.p[2], dist = hypotf(dx, dz);
        if (dist < g.radius * 0.6f && next < to.size())
            next++;
        // The view looks along -z; x points to its right.
        float ahead = -(dx * v.z[0] + dz * v.z[2]), side = dx * v.x[0] + dz * v.x[2];
        float err = atan2f(side, ahead);
        hold(r, &right, err > 0.1f);
        hold(r, &left, err < -0.1f);
        // Gently: slow into a gate where the course turns, slower still while
        // turning hard, so the rider keeps his feet.
        float turn = 0;
        if (next + 1 < to.size()) {
            const e2e_gate &h = to[next + 1];
            float ax = g.x - v.p[0], az = g.z - v.p[2], bx = h.x - g.x, bz = h.z - g.z;
            turn = fabsf(atan2f(ax * bz - az * bx, ax * bx + az * bz));
        }
        float wanted = fabsf(err) > 0.5f || ok ? 7.0f : dist < 40 && turn > 0.6f ? 10.0f : 15.0f;
        hold(r, &throttle, speed < wanted);
    }
    hold(r, &throttle, 0);
    hold(r, &left, 0);
    hold(r, &right, 0);
    hold(r, &back, 0);
    for (held_key &b : brakes)
        hold(r, &b, 0);
    return ok || done();
}
