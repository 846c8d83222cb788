// The track list and the demo list: built once at start-up from the data
// file names and kept for the run. A track is a folder holding a terrain
// ("terrain.hf", plain or packed), with the first line of its "desc" as its
// long name; the list is sorted by long name ignoring case. Demos are the
// ".qzdemo" files under "demos/", in data file order.
#pragma once

enum {
    SHELL_MAX_TRACK_NAME = 255, // long names are cut to this many bytes
};

// Track folders and their long names, sorted by long name ignoring case.
struct track_list {
    int count;
    char **dirs;       // directory names ("rabbithill")
    char **long_names; // first line of "<dir>/desc", or the directory name
};

// Recorded demos under "demos/", in data file order.
struct demo_list {
    int count;
    char **files;         // relative data file names
    char **display_names; // file name without folder and extension
};

// Reads the first line of "<dir>/desc" into out (at most cap - 1 bytes, zero
// ended); 1 when the file opened, 0 when it did not.
typedef int (*shell_desc_reader)(const char *dir, char *out, int cap);

// Lists: built once at start-up from the data file names (null ended).
// 1 on success, 0 when memory ran out. A track list may be empty.
int track_list_build(track_list *t, const char *const *names, shell_desc_reader read_desc);
void track_list_free(track_list *t);
// Index of the track whose directory is dir, or -1.
int track_list_find(const track_list *t, const char *dir);
int demo_list_build(demo_list *d, const char *const *names);
void demo_list_free(demo_list *d);
