// Test fixtures for the file layer: temporary search folders, small files,
// ".vok" archives and gzip data made with zlib's deflate.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace fsfix {

inline void make_parents(const std::string &path)
{
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0777);
}

inline void write_file(const std::string &path, const std::string &bytes)
{
    make_parents(path);
    if (!ts_write_file(path, bytes))
        abort();
}

inline std::string read_file(const std::string &path) { return ts_read_file(path, "<missing>"); }

// Everything left in the stream (nothing for null).
inline std::string read_stream(stream *s)
{
    std::string out;
    if (!s)
        return "<null>";
    char buf[333];
    int n;
    while ((n = fs_read(s, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

// The whole content of the "@" or real name, or "<null>" when it does not open.
inline std::string slurp(const char *name)
{
    stream *s = fs_open(name, "rb");
    std::string out = read_stream(s);
    if (s)
        fs_close(s);
    return out;
}

// A gzip member: header with the given flag byte (name and comment when
// flagged), raw deflate data, then the CRC-32 and length trailer.
inline std::string gzip(const std::string &data, int flags = 0)
{
    std::string out = {'\x1f', '\x8b', 8, (char)flags, 0, 0, 0, 0, 0, 3};
    if (flags & 0x04)
        out += std::string("\x03\x00xyz", 5);
    if (flags & 0x08)
        out += std::string("name.txt\0", 9);
    if (flags & 0x10)
        out += std::string("a comment\0", 10);
    if (flags & 0x02)
        out += std::string("\x12\x34", 2);
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> buf(data.size() + 1024);
    z.next_in = (Bytef *)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = buf.data();
    z.avail_out = (uInt)buf.size();
    deflate(&z, Z_FINISH);
    out.append((const char *)buf.data(), z.total_out);
    deflateEnd(&z);
    uLong crc = crc32(0, (const Bytef *)data.data(), (uInt)data.size());
    for (int i = 0; i < 4; i++)
        out += (char)(crc >> (8 * i));
    for (int i = 0; i < 4; i++)
        out += (char)(data.size() >> (8 * i));
    return out;
}

struct member {
    std::string name;
    std::string bytes;
};

// A well-formed ".vok" archive of the members.
inline std::string vok(const std::vector<member> &members)
{
    std::string head, body;
    for (const member &m : members) {
        head += std::to_string(m.bytes.size()) + " " + m.name + "\n";
        body += m.bytes;
    }
    return head + "-\n" + body;
}

// Bytes that compress poorly, so gzip tests span several input blocks.
inline std::string noise(size_t n, unsigned seed = 1)
{
    std::string out(n, 0);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        out[i] = (char)(seed >> 16);
    }
    return out;
}

// Temporary per-user and data folders (the kit's, with the per-user folder
// made), set in the environment before the file layer first looks; the
// file layer is reset on both ends. The folders go when the test ends.
struct folders {
    std::string root, user, data; // user and data end in '/'

    void create()
    {
        ts_folders f;
        if (!ts_folders_open(&f, "fs", nullptr))
            abort();
        root = f.home;
        user = f.user + "/";
        data = f.data + "/";
        mkdir(user.c_str(), 0777);
        fs_shutdown();
    }

    void destroy()
    {
        fs_shutdown();
        ts_remove_tree(root.c_str());
    }
};

} // namespace fsfix
