// Writes the seed corpus of every fuzz target from the data builder's output:
// trelvane_fuzz_seeds DATA_FOLDER OUT_FOLDER makes OUT_FOLDER/<target>/seed-N.
// Files are taken from the builder's archive and track folders (through the
// game's own file layer), settings and setups from the game's own writers;
// demos, series, ".seq" files and datagrams, which the builder does not
// ship, are put together from the builder's names, track and digest.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/stream.h"
#include "base/tex.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/setup.h"
#include "sim/bikestate.h"
#include "terrain/track.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_image.h"

namespace {

// Builds the seed inputs one format at a time and writes them below this folder. The *_seeds
// functions fetch real files with data() or member(), or put text and binary records together by
// hand, and pass the bytes to seed(), which numbers and stores them. Inputs made of several files
// go through join(), whose separator the targets split on again. main() must open the data folders
// first, because the lookups go through the game's file index.
std::string out_root;
// In bytes, 262144. seed() drops anything larger without a message.
enum { SEED_MAX = 256 * 1024 };

// The whole content of a data name ("@..."), decompressed; empty if none.
std::string data(const std::string &name)
{
    std::string out;
    stream *s = fs_open(name.c_str(), "rb");
    if (!s)
        return out;
    char buf[8192];
    int n;
    while ((n = fs_read(s, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    fs_close(s);
    return out;
}

// The stored bytes of an archive member (still compressed for ".gz").
std::string member(const std::string &name)
{
    // fs_list() runs first so that the index is filled before fs_index() hands it out; a null
    // index falls through to the empty result.
    const growable_array *t = (fs_list(), fs_index());
    for (int i = 0; t && i < t->count; i++) {
        const file_index_entry *e = (const file_index_entry *)util_array_at(t, i);
        if (name != e->name)
            continue;
        FILE *f = fopen(e->path, "rb");
        std::string out((size_t)e->size, '\0');
        // A failed open or seek, or a short read, gives an empty string, which seed() then skips.
        if (!f || fseek(f, e->offset, SEEK_SET) != 0 ||
            fread(&out[0], 1, out.size(), f) != out.size())
            out.clear();
        if (f)
            fclose(f);
        return out;
    }
    return "";
}

// Names of the index that end in suffix, smallest first, at most count.
std::vector<std::string> named(const char *suffix, size_t count)
{
    // Size comes first in the pair, so sorting puts small files in front and breaks ties by name,
    // which keeps the choice the same from run to run.
    std::vector<std::pair<int, std::string>> found;
    const growable_array *t = (fs_list(), fs_index());
    size_t n = strlen(suffix);
    for (int i = 0; t && i < t->count; i++) {
        const file_index_entry *e = (const file_index_entry *)util_array_at(t, i);
        size_t len = strlen(e->name);
        // The name must be longer than the suffix, so a file called just ".png" is not taken.
        if (len > n && strcmp(e->name + len - n, suffix) == 0)
            found.push_back({e->size, e->name});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < found.size() && out.size() < count; i++)
        out.push_back(found[i].second);
    return out;
}

// The reverse of fuzz_split(): the separator goes between parts and not after the last. An empty
// part still keeps its place, so later parts stay matched to their file names.
std::string join(const std::vector<std::string> &parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); i++)
        out += (i ? std::string(FUZZ_SPLIT) : "") + parts[i];
    return out;
}

// Numbers run per target from 1, in call order: the first two "image" seeds become image/seed-1
// and image/seed-2. Empty bytes, as from a file that couldn't be opened, use up no number.
void seed(const char *target, const std::string &bytes)
{
    static std::vector<std::pair<std::string, int>> counts;
    if (bytes.empty() || bytes.size() > SEED_MAX)
        return;
    int k = 0;
    for (auto &c : counts)
        if (c.first == target)
            k = ++c.second;
    if (!k)
        counts.push_back({target, k = 1});
    std::string dir = out_root + "/" + target;
    mkdir(dir.c_str(), 0777);
    std::string path = dir + "/seed-" + std::to_string(k);
    if (!ts_write_file(path, bytes))
        fprintf(stderr, "can't write %s\n", path.c_str());
}

// Packs members into a new archive: a "size name" line for each, a "-" line, then the contents in
// the same order. Members of 10 and 20 bytes give two header lines, the dash and 30 bytes. The
// sizes are those of the stored bytes, so ".gz" members stay compressed.
std::string vok_of(const std::vector<std::string> &names)
{
    std::string head, body;
    for (const std::string &n : names) {
        std::string b = member(n);
        head += std::to_string(b.size()) + " " + n + "\n";
        body += b;
    }
    return head + "-\n" + body;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would match without end.
void replace_all(std::string *s, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = s->find(from, at)) != std::string::npos; at += to.size())
        s->replace(at, from.size(), to);
}

// Lowest byte first: 900, which is 0x384, becomes 84 03 00 00.
std::string u32(uint32_t v)
{
    return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}

// One datagram of the net target's input: 2-byte length, then the bytes.
std::string datagram(const std::string &b)
{
    // Low byte first, as the net target reads it back. Two bytes hold lengths up to 65535.
    return std::string{(char)b.size(), (char)(b.size() >> 8)} + b;
}

// A message body: one type byte, four bytes for each word, then the text without a terminator.
// Type 10 with three words takes 1 + 12 = 13 bytes.
std::string words(int type, std::vector<uint32_t> w, const std::string &text = "")
{
    std::string b(1, (char)type);
    for (uint32_t v : w)
        b += u32(v);
    return b + text;
}

void archive_seeds(void)
{
    std::vector<std::string> small = named(".shp", 2), gz = named(".rk.gz", 2);
    seed("vok", vok_of({small[0], small[1], gz[0]}));
    seed("vok", vok_of({gz[0], gz[1]}));
    // Stored bytes, not data(), because this target needs the gzip header and the compressed
    // stream themselves.
    for (const std::string &g : named(".gz", 4))
        seed("gzip", member(g));
}

void text_seeds(void)
{
    for (const char *f : {"@tinytrack/tileinfo", "@tinytrack/timing_gates", "@tinytrack/statues",
                          "@tinytrack/billboards", "@default250f.braap", "@fourstroke.soundtable"})
        seed("scan", data(f));
}

void image_seeds(void)
{
    for (const std::string &p : named(".png", 4))
        seed("image", data("@" + p));
    // The second part becomes the image's ".info" side file.
    seed("image", join({data("@tinytrack/map.png"), "[mip_max_alpha]\n"}));
    seed("image", data("@tinytrack/terrain.png"));
    seed("image", data("@tinytrack/shadows.pgm"));
    std::string ppm = data("@tinytrack/shadingx2.ppm");
    // At most the first 4096 bytes are kept, so a larger picture ends in the middle of its pixels.
    seed("image", ppm.substr(0, 4096));
    seed("image", "R7 2 2\n" + std::string(16, '\x10'));
    seed("image", "P3 2 1 15\n15 0 0 0 15 7\n");
    // Headers that claim more than their file holds or any texture can be:
    // each is refused before anything is allocated for it.
    seed("image", "R7 8192 8192\n");
    seed("image", "P3 8192 8192 255\n");
    seed("image", "P3 2510 2510 1\n" + std::string(30, '1'));
    seed("image", "P6 20000 1 255\n");
    seed("image", "P6 2 1 65535\n" + std::string(12, 'x'));
    seed("image", ts_png_claiming(8192, 8192));
    seed("image", ts_png_claiming(20000, 2));
    std::string png = data("@" + named(".png", 1)[0]);
    // The frame is named "@fz0.png" because the target stores part 1 under that name.
    seed("seq", join({"ANIM1 2 1 10 1\n0 0\nPNG @fz0.png\n", png}));
    seed("seq", "ANIM1 3 2 5 0\n0 1 0\nR7 1 1\n" + std::string(4, '\x40') + "R7 1 1\n" +
                    std::string(4, '\x20'));
}

void model_seeds(void)
{
    // Dropping the last three characters turns "x.rk.gz" into "x.rk", the name under which the
    // file layer finds and unpacks it.
    for (const std::string &g : named(".rk.gz", 4))
        seed("model", data("@" + g.substr(0, g.size() - 3)));
    for (const std::string &s : named(".shp", 6))
        seed("shape", data("@" + s));
}

void track_seeds(void)
{
    for (const char *track : {"tinytrack", "rabbithill"}) {
        std::vector<std::string> parts;
        // Parts must follow the order of fuzz_track_files, since the target pairs them with names
        // by position. A file the track lacks adds an empty part instead of moving the others up.
        for (int i = 0; i < fuzz_track_file_count; i++) {
            std::string file = fuzz_track_files[i] + 3; // after "fz/"
            parts.push_back(data(std::string("@") + track + "/" + file));
        }
        seed("track", join(parts));
    }
    for (const char *f : {"lines_novice", "lines_expert"})
        seed("lines", data(std::string("@tinytrack/") + f));
}

void sound_seeds(void)
{
    for (const char *braap : {"@default250f.braap", "@default125.braap"}) {
        std::string b = data(braap);
        const char *table = strstr(braap, "125") ? "twostroke" : "fourstroke";
        // References are rewritten to the fixed names the target writes its parts under; otherwise
        // the engine file would load the builder's table and not part 1.
        replace_all(&b, std::string("@") + table + ".soundtable", "@fz.soundtable");
        std::string t = data(std::string("@") + table + ".soundtable");
        std::string raw = std::string("@") + table + "_r0_l0.raw";
        std::string samples = data(raw);
        // The six cells, three r by two l, are pointed at one sample file, so a single raw part
        // serves the whole table.
        for (int r = 0; r < 3; r++)
            for (int l = 0; l < 2; l++)
                replace_all(&t,
                            std::string("@") + table + "_r" + std::to_string(r) + "_l" +
                                std::to_string(l) + ".raw",
                            "@fz.raw");
        seed("sound", join({b, t, samples.substr(0, 8192)}));
    }
}

void demo_seeds(void)
{
    std::vector<std::string> bodies = named(".png", 400);
    std::string body, head;
    for (const std::string &n : bodies) {
        // The list is sorted by size, so the first match is the smallest body picture. Without a
        // match the field stays empty between its bars.
        if (!body.size() && n.find("rider_body") == 0)
            body = "@" + n;
        if (!head.size() && n.find("rider_head") == 0)
            head = "@" + n;
    }
    std::string riders = "kx125|" + body + "||@wheels-alt1.png|" + head + "\n20\ncrf250||||\n41\n";
    std::string frames;
    // Two records per tick, each filled with its own byte: tick 1 gives 7 and 8, tick 11 gives 77
    // and 78, so no two records are alike.
    for (int t = 0; t < 12; t++)
        for (int r = 0; r < 2; r++)
            frames += std::string(BIKESTATE_SIZE, (char)(t * 7 + r));
    seed("demo", "QZ05 2 0 1 1792\ntinytrack\n" + riders + frames);
    seed("demo", "QZ4 2 500\ntinytrack\n" + riders + frames.substr(0, 26 * 2 * 8));
}

void settings_seeds(void)
{
    // The game's writers need a stream, so their output goes to files in this work folder and is
    // read back by plain path, without the "@".
    std::string dir = out_root + "/.work";
    mkdir(dir.c_str(), 0777);
    stream *s = fs_open((dir + "/config").c_str(), "wb");
    if (s) {
        cfg_write_stream(s);
        fs_close(s);
    }
    s = fs_open((dir + "/setup").c_str(), "wb");
    if (s) {
        setup_write(s);
        fs_close(s);
    }
    std::string config = data(dir + "/config"), setup = data(dir + "/setup");
    seed("config", join({config, setup}));
    // Half a config file, usually cut inside a line, with a short handwritten setup.
    seed("config", join({config.substr(0, config.size() / 2), "bike=kx125\nleveling=30\n"}));
}

void series_seeds(void)
{
    // Forty descending values, "40 39 ... 1 ", used for both points lines of a round.
    std::string points;
    for (int i = 0; i < 40; i++)
        points += std::to_string(40 - i) + " ";
    std::string one = "\"One\" tinytrack 0 3 " + points + "\n" + points + "\n";
    std::string two = "\"Two\" rabbithill 5 2 " + points + "\n" + points + "\n";
    seed("series", join({"\"Cup\" 3 Amateur 20 21 40\n2\n" + one + two, "1 2 3 4\n2 1 4 3\n"}));
}

// The builder's "tinytrack" as the client's race set-up loads it: its
// digest, which the server's track message must carry.
std::string tinytrack_digest(void)
{
    char folder[] = "tinytrack", long_name[64];
    // Lets the track load without a graphics context, which this tool doesn't create.
    tex_set_gl_available(0);
    if (!track_load(folder, long_name, sizeof long_name))
        return std::string(20, '\0');
    // Copied out while the track is still loaded.
    std::string d((const char *)track_digest, TRACK_DIGEST_SIZE);
    track_free();
    return d;
}

void net_seeds(const std::string &data_folder)
{
    std::string digest = tinytrack_digest();
    (void)data_folder;
    std::string state(39, '\0');
    // The first word packs two numbers, 2 + 3 * 64 = 194. With the second word and the state, the
    // record is 4 + 4 + 39 = 47 bytes.
    std::string record = u32(2 | 3 << 6) + u32(900) + state;
    // One input holding twelve datagrams, delivered in this order. The track message precedes the
    // rider messages, and the messages about that race repeat the number 9 as their first word.
    std::string in =
        datagram(words(2, {2, 77, 5})) +
        datagram(words(4, {9, 0, 3, 1792}) + digest + "tinytrack") +
        datagram(words(6, {9, 3}, "kx125|@rider_body-alt1.png|||\n21\nRobot")) +
        datagram(words(8, {9, 2}, "crf250||||\n12\nMe")) + datagram(words(10, {9, 1000, 990})) +
        datagram(words(11, {9, 1004, 998, 1}) + record) +
        datagram(words(17, {1}) + std::string(1, 19) + "hello") +
        datagram(words(17, {2}) + std::string(1, 21) + u32(9) + u32(1) + u32(3) + u32(0) +
                 u32(500)) +
        datagram(words(17, {3}) + std::string(1, 24) + "off_course_bias 4.5") +
        datagram(words(18, {1})) + datagram(words(14, {10})) + datagram(words(16, {}, "bye"));
    seed("net", in);
    // Messages of a bare type byte, three bytes each with the length in front.
    seed("net", datagram(words(1, {})) + datagram(words(15, {})));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATA_FOLDER OUT_FOLDER\n", argv[0]);
        return 2;
    }
    out_root = argv[2];
    mkdir(out_root.c_str(), 0777);
    ts_folders folders;
    if (!ts_folders_open(&folders, "seeds", argv[1]))
        return 1;
    setenv("WENK_LOGFILE", "/dev/null", 1);
    // Drops any file index already built, so the next lookup uses the folders just opened.
    fs_shutdown();
    // Stops on a folder without game data, before a corpus of little but handmade seeds is
    // written.
    if (named(".shp", 1).empty()) {
        fprintf(stderr, "no game data in %s\n", argv[1]);
        return 1;
    }
    archive_seeds();
    text_seeds();
    image_seeds();
    model_seeds();
    track_seeds();
    sound_seeds();
    demo_seeds();
    settings_seeds();
    series_seeds();
    net_seeds(argv[1]);
    return 0;
}
