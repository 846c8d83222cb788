// Decoding a recorded demo's header and packed states (39-byte form).
#include "e2e_demo.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "e2e_run.h"

namespace {

// Turns a recorded demo into rider poses per tick and uses them to tell when a scripted race has
// run long enough. The text header gives the rider count and the track, and the track's height
// field gives the world size that scales the stored positions. The binary body is then cut into
// frames of one packed state per rider. A demo may be read while it is still being written, so an
// incomplete last frame is left out.
const size_t kState = 39;

// The header's lines: line 1, the track, two per rider; the body offset.
int parse_header(const std::string &bytes, e2e_demo *d, size_t *body)
{
    int version = 0;
    // All five numbers are required: "QZ05 1 0 1 1792" is version 5, one rider, length 0, one lap
    // and gate drop 1792.
    if (sscanf(bytes.c_str(), "QZ%d %d %d %d %d", &version, &d->riders, &d->length, &d->laps,
               &d->gate_drop) < 5 ||
        version != 5 || d->riders < 0 || d->riders > 160)
        return 0;
    size_t at = 0;
    std::vector<std::string> lines;
    // One rider makes four lines. A line without its newline means the header is incomplete, and
    // the demo is refused.
    for (int n = 0; n < 2 + 2 * d->riders; n++) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return 0;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    d->track = lines[1];
    d->bikes.clear();
    d->numbers.clear();
    for (int i = 0; i < d->riders; i++) {
        // Keeps the text before the first bar, so "kx125||||" becomes "kx125"; without a bar the
        // whole line is kept.
        d->bikes.push_back(lines[2 + 2 * i].substr(0, lines[2 + 2 * i].find('|')));
        d->numbers.push_back(lines[3 + 2 * i]);
    }
    *body = at;
    return 1;
}

// The world size 2^(n+1) x cell size from the track's height field.
float world_size(const std::string &data, const std::string &track)
{
    std::string hf = ts_read_file(data + "/" + track + "/terrain.hf");
    int n = 0;
    float cell = 0;
    // The range of n keeps the shift at 15 or less. With n = 9 and a cell of 1.5 the world is 1024
    // * 1.5 = 1536 wide; 0 signals failure.
    if (sscanf(hf.c_str(), "%d %f", &n, &cell) != 2 || n < 1 || n > 14)
        return 0;
    return (float)(1 << (n + 1)) * cell;
}

// Little-endian: bytes 01 02 03 give 0x030201.
unsigned field(const unsigned char *p, int bytes)
{
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

e2e_pose decode(const unsigned char *p, float size)
{
    e2e_pose s;
    const float full = 16777215.0f;
    s.x = (float)field(p, 3) / full * size;
    s.y = (float)field(p + 3, 3) / full * size;
    s.z = (float)field(p + 6, 3) / full * size;
    float q[4];
    // Maps 0 to 65535 onto -1 to 1. The components are in the order w, x, y, z, so q[1] and q[3]
    // below are x and z.
    for (int k = 0; k < 4; k++)
        q[k] = (float)field(p + 9 + 2 * k, 2) / 65535.0f * 2 - 1;
    // Row y of the rotation's y column: 1 - 2 (x^2 + z^2).
    s.up = 1 - 2 * (q[1] * q[1] + q[3] * q[3]);
    int control = p[36];
    // All three low bits set mark a crash. Otherwise the high four bits are the throttle, 0 to 15.
    s.crashed = (control & 7) == 7;
    s.throttle = s.crashed ? 0 : control >> 4;
    return s;
}

} // namespace

int e2e_demo_read(const std::string &path, const std::string &data, e2e_demo *out)
{
    std::string bytes = ts_read_file(path);
    size_t body;
    if (!parse_header(bytes, out, &body))
        return 0;
    float size = world_size(data, out->track);
    if (!(size > 0))
        return 0;
    out->ticks.clear();
    size_t frame = kState * (size_t)out->riders;
    // With no riders a frame has size 0 and the offset would never advance, so the loop is
    // skipped.
    for (size_t at = body; frame > 0 && at + frame <= bytes.size(); at += frame) {
        std::vector<e2e_pose> tick;
        for (int i = 0; i < out->riders; i++)
            tick.push_back(decode((const unsigned char *)bytes.data() + at + kState * i, size));
        out->ticks.push_back(tick);
    }
    return 1;
}

// Counts whole frames without needing the track's data; -1 means a bad header or no riders, which
// would divide by zero.
int e2e_demo_ticks(const std::string &path)
{
    std::string bytes = ts_read_file(path);
    e2e_demo d;
    size_t body;
    if (!parse_header(bytes, &d, &body) || d.riders == 0)
        return -1;
    return (int)((bytes.size() - body) / (kState * (size_t)d.riders));
}

std::string e2e_demo_newest(const std::string &home)
{
    std::string dir = home + "/Trelvane/demos", best;
    long most = -1;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return "";
    while (struct dirent *e = readdir(d)) {
        std::string p = dir + "/" + e->d_name;
        struct stat st;
        // Chooses by size, not by time: the largest regular file that is not hidden wins, and the
        // first one found wins a tie.
        if (e->d_name[0] != '.' && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size > most) {
            most = (long)st.st_size;
            best = p;
        }
    }
    closedir(d);
    return best;
}

float e2e_pose_distance(const e2e_pose &a, const e2e_pose &b)
{
    // Horizontal distance only; the height y is ignored.
    return hypotf(a.x - b.x, a.z - b.z);
}

std::string e2e_robot_race_config(const char *track, int first, int robots)
{
    std::string c = std::string("video_mode=Windowed\ntrack=") + track + "\nrecord=Yes\n";
    char row[32];
    for (int i = 0; i < 40; i++) {
        // Robots fill the slots from first to first + robots - 1; the part of that range beyond
        // slot 39 is dropped.
        snprintf(row, sizeof row, "slot%02d=%s\n", i,
                 i >= first && i < first + robots ? "Robot" : "Empty");
        c += row;
    }
    return c;
}

int e2e_race_recorded(e2e_run *r, unsigned long window, double seconds, double limit, e2e_demo *out)
{
    r->window = window;
    // Main menu: New Race; New Race: down to Start.
    if (!e2e_wait_log(r, "GL_VERSION", limit) || !e2e_keys(r, {"Return", "Down", "Return"}))
        return 0;
    for (int i = 0; i < limit * 10; i++) {
        std::string demo = e2e_demo_newest(r->home);
        // Ticks run at 128 per second. With the gate drop at 1792 and 5 seconds wanted, more than
        // 1792 + 640 = 2432 ticks are needed.
        if (!demo.empty() && e2e_demo_read(demo, r->data, out) &&
            (int)out->ticks.size() > out->gate_drop + (int)(seconds * 128))
            return 1;
        // A true result means the program has ended, so the recording can grow no further.
        if (e2e_wait(r, 0.1))
            break;
    }
    return 0;
}
