// The game-data builder: makes every file of the data folder, packs the
// game's own files into "zzzz.vok" and writes the header with the archive's
// expected digest (the RIPEMD-160 of its first 1 MiB, as the start-up check
// computes it).
//
//   trelvane_databuilder --out DIR [--header FILE] [--digest HEX] [--stamp FILE]
//
// --digest replaces the archive's own digest in the header (a build setting
// that pins the expected digest); --stamp is touched last, after everything
// else was written, so the build knows the data is complete.
#include "base/rmd160.h"
#include "sim/sim.h"
#include "tools/databuilder/db.h"
#include "tools/databuilder/db_seed.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { DB_CHECKED_BYTES = 1048576 }; // the start-up check reads this much

struct db_options {
    const char *out, *header, *digest, *stamp;
};

static int db_parse_args(int argc, char **argv, db_options *o)
{
    memset(o, 0, sizeof *o);
    for (int i = 1; i < argc; i++) {
        const char **slot = 0;
        if (strcmp(argv[i], "--out") == 0)
            slot = &o->out;
        if (strcmp(argv[i], "--header") == 0)
            slot = &o->header;
        if (strcmp(argv[i], "--digest") == 0)
            slot = &o->digest;
        if (strcmp(argv[i], "--stamp") == 0)
            slot = &o->stamp;
        if (!slot || i + 1 >= argc) {
            fprintf(stderr, "usage: %s --out DIR [--header FILE] [--digest HEX] [--stamp FILE]\n",
                    argv[0]);
            return 0;
        }
        *slot = argv[++i];
    }
    if (!o->out)
        fprintf(stderr, "%s: --out is required\n", argv[0]);
    return o->out != 0;
}

static int db_hex_ok(const char *hex)
{
    if (strlen(hex) != 40)
        return 0;
    for (int i = 0; i < 40; i++)
        if (!isxdigit((unsigned char)hex[i]))
            return 0;
    return 1;
}

// The digest the start-up check computes: the first 1 MiB of the archive.
static void db_archive_digest(const db_buf *vok, char hex[41])
{
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    size_t n = vok->len < (size_t)DB_CHECKED_BYTES ? vok->len : (size_t)DB_CHECKED_BYTES;
    rmd160_update(&ctx, vok->bytes, (uint32_t)n);
    rmd160_final(&ctx);
    rmd160_to_hex(ctx.digest, hex);
}

// Writes the header only when its text changes, so an unchanged digest does
// not make the game rebuild.
static int db_write_header(const char *path, const char *hex)
{
    char text[512];
    int n = snprintf(text, sizeof text,
                     "// Made by the game-data builder: the expected digest of \"zzzz.vok\".\n"
                     "#pragma once\n#define TRELVANE_DATA_DIGEST \"%s\"\n",
                     hex);
    FILE *f = fopen(path, "rb");
    if (f) {
        char old[512];
        size_t m = fread(old, 1, sizeof old, f);
        fclose(f);
        if (m == (size_t)n && memcmp(old, text, (size_t)n) == 0)
            return 1;
    }
    return db_write_file(path, text, (size_t)n);
}

// A name from the old manifest is only acted on when it is a plain relative
// path inside the data folder.
static int db_manifest_name_ok(const char *name)
{
    if (!name[0] || name[0] == '/' || strstr(name, "..") || strchr(name, '\\'))
        return 0;
    return 1;
}

static int db_in_table(const char *name)
{
    for (const db_file *f = db_file_table(); f->path; f++)
        if (f->place == DB_PLAIN && strcmp(f->path, name) == 0)
            return 1;
    return 0;
}

// The data folder keeps a list of the plain files the builder wrote; files
// of an earlier build that the table no longer makes are removed, so a
// renamed or dropped file never lingers. Nothing else is touched.
static int db_update_manifest(const char *out_dir)
{
    char path[1024];
    snprintf(path, sizeof path, "%s/.manifest", out_dir);
    FILE *f = fopen(path, "rb");
    if (f) {
        char line[DB_PATH_MAX + 2];
        while (fgets(line, sizeof line, f)) {
            line[strcspn(line, "\n")] = 0;
            if (!db_manifest_name_ok(line) || db_in_table(line))
                continue;
            char old[1024];
            snprintf(old, sizeof old, "%s/%s", out_dir, line);
            remove(old);
        }
        fclose(f);
    }
    db_buf list = {};
    for (const db_file *t = db_file_table(); t->path; t++)
        if (t->place == DB_PLAIN)
            db_buf_printf(&list, "%s\n", t->path);
    int ok = db_write_file(path, list.bytes, list.len);
    db_buf_free(&list);
    return ok;
}

// The tracks whose robots' lines are seeded once their files are written:
// a few laps with a few riders give every segment its recordings.
struct db_seeded_track {
    const char *folder;
    int laps, riders;
};
static const db_seeded_track db_seeded_tracks[] = {
    {"rabbithill", 3, 6},
    {"tinytrack", 3, 4},
};

static int db_seed_all(const char *out_dir)
{
    int ok = 1;
    for (const db_seeded_track &t : db_seeded_tracks)
        ok = ok && db_seed_track_lines(out_dir, t.folder, t.laps, t.riders);
    if (sim_state.open)
        sim_close();
    return ok;
}

static int db_build(const char *out_dir, db_buf *vok)
{
    const db_file *files = db_file_table();
    int count = 0;
    for (const db_file *f = files; f->path; f++)
        count += f->place == DB_ARCHIVE;
    db_member *members = (db_member *)calloc((size_t)count + 1, sizeof *members);
    if (!members)
        return 0;
    int ok = 1, m = 0;
    for (const db_file *f = files; f->path && ok; f++) {
        db_buf data = {};
        if (!f->make(&data, f->arg)) {
            fprintf(stderr, "databuilder: making '%s' failed\n", f->path);
            ok = 0;
        } else if (f->place == DB_ARCHIVE) {
            snprintf(members[m].name, sizeof members[m].name, "%s", f->path);
            size_t n = strlen(f->path);
            if (n > 3 && strcmp(f->path + n - 3, ".gz") == 0) { // packed compressed
                db_buf packed = {};
                ok = db_gzip(&packed, data.bytes, data.len);
                db_buf_free(&data);
                data = packed;
            }
            members[m++].data = data;
            continue;
        } else {
            char path[1024];
            snprintf(path, sizeof path, "%s/%s", out_dir, f->path);
            ok = db_write_file(path, data.bytes, data.len);
        }
        db_buf_free(&data);
    }
    if (ok)
        ok = db_vok_pack(members, m, vok);
    if (ok) {
        char path[1024];
        snprintf(path, sizeof path, "%s/zzzz.vok", out_dir);
        ok = db_write_file(path, vok->bytes, vok->len);
    }
    for (int i = 0; i < m; i++)
        db_buf_free(&members[i].data);
    free(members);
    return ok && db_update_manifest(out_dir) && db_seed_all(out_dir);
}

int main(int argc, char **argv)
{
    db_options o;
    if (!db_parse_args(argc, argv, &o))
        return 1;
    if (o.digest && o.digest[0] && !db_hex_ok(o.digest)) {
        fprintf(stderr, "databuilder: --digest needs 40 hexadecimal digits, not '%s'\n", o.digest);
        return 1;
    }
    db_buf vok = {};
    if (!db_build(o.out, &vok))
        return 1;
    char hex[41];
    db_archive_digest(&vok, hex);
    db_buf_free(&vok);
    if (o.digest && o.digest[0])
        snprintf(hex, sizeof hex, "%s", o.digest);
    if (o.header && !db_write_header(o.header, hex))
        return 1;
    if (o.stamp && !db_write_file(o.stamp, hex, 40))
        return 1;
    return 0;
}
