// Sound tables: the two built-in ones, "SOUNDTABLE" files and the cache of
// raw sample files they name.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/scan.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "platform/wenk_log.h"
#include "view/engine_sound.h"

// Finds engine sound tables by name, each a grid of cells pointing at wave samples. A lookup tries
// the two generated tables, then the tables already loaded, and only then reads a file, which in
// turn pulls its raw sample files into a second list. Cells only borrow their samples from that
// list, so both lists are released together. Failed loads are not remembered: the next request
// tries again.
enum {
    WAVE_SIZE = 1024,
    SAMPLE_FILE_MAX = 64 << 20, // bytes of one raw sample file held at most
};

// One decoded file, owning its name and samples; cells of several tables may share it.
struct sample_file {
    sample_file *next;
    char *name;
    float *samples;
    int count;
};

static float wave_four[WAVE_SIZE], wave_four_quiet[WAVE_SIZE];
static float wave_two[WAVE_SIZE], wave_two_quiet[WAVE_SIZE];
static sound_cell builtin_cells[2][2];
// These never enter table_cache, so table_free must not see them: their names are literals and
// their cells static.
static sound_table builtin_tables[2];
static int builtin_ready;
static sound_table *table_cache;
static sample_file *sample_cache;

static void builtin_build(void)
{
    const float pi = 3.14159265358979f;
    for (int j = 0; j < WAVE_SIZE; j++) {
        float x = j / 1023.0f;
        // A rectified sine between -0.25 and 0.25 that runs through the whole wave.
        float f4 = (fabsf(sinf(3 * pi * x + 0.5246f)) - 0.5f) * 0.5f;
        float f2 = 0;
        // A burst in the first quarter fades evenly to nothing at x = 0.25: two sine cycles for
        // the four-stroke, one for the two-stroke, which is silent after it.
        if (x < 0.25f) {
            f4 += sinf(16 * pi * x) * (1 - 4 * x);
            f2 = sinf(8 * pi * x) * (1 - 4 * x);
        }
        wave_four[j] = f4, wave_four_quiet[j] = f4 * 0.25f;
        wave_two[j] = f2, wave_two_quiet[j] = f2 * 0.25f;
    }
    const float *waves[2][2] = {{wave_four_quiet, wave_four}, {wave_two_quiet, wave_two}};
    static const char *const names[2] = {"default_four_stroke", "default_two_stroke"};
    for (int t = 0; t < 2; t++) {
        // One row of two columns: the wave at quarter strength first, then at full strength.
        for (int c = 0; c < 2; c++)
            builtin_cells[t][c] = {waves[t][c], WAVE_SIZE, 1, 0, 0, 0.0f, (float)c};
        builtin_tables[t] = {0, (char *)names[t], builtin_cells[t], 1, 2};
    }
    builtin_ready = 1;
}

sound_table *sound_table_builtin(const char *name)
{
    // Built on first use; a null name matches nothing and gives null.
    if (!builtin_ready)
        builtin_build();
    for (int t = 0; t < 2; t++)
        if (name && strcmp(name, builtin_tables[t].name) == 0)
            return &builtin_tables[t];
    return 0;
}

// Logged and shown as a notice line.
static void table_error(const char *text) { util_console_print(text); }

// Reads a whole raw signed 16-bit little-endian file; null when it cannot be
// opened, is empty or too large.
static sample_file *sample_file_read(const char *name)
{
    stream *f = fs_open(name, "rb");
    if (!f)
        return 0;
    unsigned char *bytes = 0;
    int len = 0, cap = 0, n;
    unsigned char chunk[16384];
    while ((n = fs_read(f, chunk, sizeof chunk)) > 0) {
        if (len + n > SAMPLE_FILE_MAX) {
            // A length of 0 makes the count 0 below, so an oversized file takes the same way out
            // as an empty one.
            len = 0;
            break;
        }
        if (len + n > cap) {
            // One doubling is enough, since a chunk of 16384 bytes is smaller than the least
            // capacity.
            cap = cap ? cap * 2 : 65536;
            unsigned char *p = (unsigned char *)realloc(bytes, cap);
            if (!p) {
                // A failed realloc leaves the old block alive; bytes still points to it and is
                // freed below.
                len = 0;
                break;
            }
            bytes = p;
        }
        memcpy(bytes + len, chunk, n);
        len += n;
    }
    fs_close(f);
    // An odd last byte is dropped: 5 bytes give 2 samples.
    int count = len / 2;
    float *samples = count ? (float *)malloc(sizeof(float) * count) : 0;
    sample_file *sf = samples ? (sample_file *)malloc(sizeof *sf) : 0;
    if (!sf) {
        free(samples), free(bytes);
        return 0;
    }
    // Low byte first: 00 80 becomes -32768 and so -1.0, while FF 7F ends just below 1.
    for (int i = 0; i < count; i++)
        samples[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0f;
    free(bytes);
    *sf = {sample_cache, mem_strdup_or_die(name), samples, count};
    sample_cache = sf;
    return sf;
}

static sample_file *sample_file_get(const char *name)
{
    // The name is compared as written, so two spellings of one path are read and held twice.
    for (sample_file *sf = sample_cache; sf; sf = sf->next)
        if (strcmp(sf->name, name) == 0)
            return sf;
    return sample_file_read(name);
}

static void table_free(sound_table *t)
{
    if (!t)
        return;
    if (t->cells)
        for (int i = 0; i < t->rows * t->columns; i++)
            free(t->cells[i].remap);
    free(t->cells), free(t->name), free(t);
}

// One cell: the remap list up to -1, the period and the sample file.
static int cell_read(stream *f, sound_cell *cell, int row, int column)
{
    char text[160], file[1024];
    int v, cap = 0;
    for (;;) {
        // On failure the partly filled remap list stays in the cell, and table_read frees it with
        // the table.
        if (fs_scanf(f, "%d", &v) != 1) {
            snprintf(text, sizeof text, "(%d, %d) Bad remap entry", row, column);
            table_error(text);
            return 0;
        }
        if (v == -1)
            break;
        if (cell->remap_count >= SOUND_TABLE_MAX_REMAP) {
            snprintf(text, sizeof text, "(%d, %d) Bad remap entry", row, column);
            table_error(text);
            return 0;
        }
        // Relies on the cell starting zeroed, with a null list and a count of 0, to match cap = 0.
        if (cell->remap_count == cap) {
            cap = cap ? cap * 2 : 16;
            cell->remap = (int *)mem_realloc_or_die(cell->remap, sizeof(int) * cap);
        }
        cell->remap[cell->remap_count++] = v;
    }
    float period = 0;
    // Keeps the error line printable when the scan stops before the file name.
    file[0] = 0;
    sample_file *sf = 0;
    // The period's range keeps the cast to int within bounds and the remainder below from dividing
    // by zero.
    if (fs_scanf(f, "%f %1023s", &period, file) == 2 && period >= 1 && period < 1e9f &&
        fs_data_name_check(file, "sound table"))
        sf = sample_file_get(file);
    if (!sf) {
        char *line = (char *)mem_alloc_or_die(600);
        snprintf(line, 600, "(%d, %d) Error reading '%.512s'", row, column, file);
        table_error(line);
        free(line);
        return 0;
    }
    cell->period = (int)period;
    cell->samples = sf->samples;
    cell->sample_count = sf->count;
    for (int i = 0; i < cell->remap_count; i++) {
        // Brings each entry into 0 to period - 1: with a period of 720, 730 becomes 10 and -10
        // becomes 710.
        int m = cell->remap[i] % cell->period;
        cell->remap[i] = m < 0 ? m + cell->period : m;
    }
    return 1;
}

static sound_table *table_read(stream *f, const char *name)
{
    int rows = 0, columns = 0;
    if (fs_scanf(f, "SOUNDTABLE %d %d", &rows, &columns) != 2)
        return 0;
    // Dividing the limit avoids overflowing rows * columns, and it also keeps both counts within
    // the arrays below.
    if (rows < 1 || columns < 1 || rows > SOUND_TABLE_MAX_CELLS ||
        columns > SOUND_TABLE_MAX_CELLS / rows)
        return 0;
    sound_table *t = (sound_table *)mem_alloc_or_die(sizeof *t);
    *t = {0, mem_strdup_or_die(name), 0, rows, columns};
    t->cells = (sound_cell *)mem_alloc_or_die(sizeof(sound_cell) * rows * columns);
    // Zeroed cells let table_free handle a table that was only partly read.
    memset(t->cells, 0, sizeof(sound_cell) * rows * columns);
    float rpm[SOUND_TABLE_MAX_CELLS], load[SOUND_TABLE_MAX_CELLS];
    int ok = 1;
    // The file gives all row rpms, then all column loads, then the cells row by row; with 3
    // columns, row 1, column 2 is cell 5.
    for (int r = 0; ok && r < rows; r++)
        ok = fs_scanf(f, "%f", &rpm[r]) == 1;
    for (int c = 0; ok && c < columns; c++)
        ok = fs_scanf(f, "%f", &load[c]) == 1;
    for (int r = 0; ok && r < rows; r++)
        for (int c = 0; ok && c < columns; c++) {
            sound_cell *cell = &t->cells[r * columns + c];
            cell->rpm = rpm[r], cell->load = load[c];
            ok = cell_read(f, cell, r, c);
        }
    if (!ok) {
        // Sample files read before the failure stay cached for later tables.
        table_free(t);
        return 0;
    }
    return t;
}

sound_table *sound_table_get(const char *name)
{
    // Built-in names win over a file of the same name.
    sound_table *t = sound_table_builtin(name);
    if (t || !name)
        return t;
    for (t = table_cache; t; t = t->next)
        if (strcmp(t->name, name) == 0)
            return t;
    if (!fs_data_name_check(name, "engine sound file"))
        return 0;
    stream *f = fs_open(name, "rb");
    t = f ? table_read(f, name) : 0;
    if (f)
        fs_close(f);
    if (!t) {
        char *line = (char *)mem_alloc_or_die(600);
        snprintf(line, 600, "Error reading '%.512s'", name);
        table_error(line);
        free(line);
        return 0;
    }
    t->next = table_cache;
    table_cache = t;
    return t;
}

void sound_tables_free(void)
{
    // Pointers handed out from loaded tables are invalid after this. Both lists end up empty, so a
    // later lookup simply reads the files again.
    while (table_cache) {
        sound_table *t = table_cache;
        table_cache = t->next;
        table_free(t);
    }
    while (sample_cache) {
        sample_file *sf = sample_cache;
        sample_cache = sf->next;
        free(sf->samples), free(sf->name), free(sf);
    }
}
