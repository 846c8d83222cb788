// Customisation lists: the skin images the player can choose for riding
// gear, helmet, bike graphics and wheels, and the bike models with the
// prefix of their graphics.
//
// Each kind is a pair of parallel tables of text pointers built from the
// data file list: the paths handed to the rider creation ("@" + the file's
// relative path) and the display names the choices show and "@config" keeps
// (the file name without its prefix and ".png"). Entry 0 is the built-in
// look: path null, name "default". Normal and specular maps ("_norm.png",
// "_spec.png") are never listed. All years of a model share its graphics;
// the 50 cc models use those of the matching 125. Main thread only.
#pragma once

#include "base/util_array.h"

enum {
    SKIN_BIKE_MODELS = 33,
};

// One kind's two tables (elements: const char *), the same count.
struct skin_list {
    growable_array paths; // entry 0 null, then interned "@relative/path.png"
    growable_array names; // entry 0 "default", then interned display names
};

extern skin_list skin_rider_body; // prefix "rider_body-"
extern skin_list skin_rider_head; // prefix "rider_head-"
extern skin_list skin_bike;       // prefix of the chosen bike model
extern skin_list skin_wheels;     // prefix "wheels-"

struct skin_bike_model {
    const char *model;  // the Bike choice's entry, "450sxf(2011)"
    const char *prefix; // its bike graphics prefix, "450sxf-"
};

// The Bike choice's entries, in choice order.
extern const skin_bike_model skin_bike_models[SKIN_BIKE_MODELS];
// The model names of skin_bike_models, for the Bike choice.
extern const char *const skin_bike_model_names[SKIN_BIKE_MODELS];

// The graphics prefix of a bike model, or null for an unknown model.
const char *skin_bike_prefix(const char *model);

// Empties and refills both tables for prefix from the data file list (set
// up with room for 16 the first time). Never fails: running out of memory
// ends the program.
void skin_list_build(growable_array *paths, growable_array *names, const char *prefix);
// As skin_list_build over a given null-terminated, sorted list of relative
// file names.
void skin_list_build_from(growable_array *paths, growable_array *names, const char *prefix,
                          const char *const *files);
// The path of entry index, or null for entry 0 (the built-in look) and for
// an index out of range.
const char *skin_list_path(const skin_list *l, int index);
// The display names as a choice's names array (valid until the next build).
const char *const *skin_list_names(const skin_list *l);
// The number of entries (at least 1 once built).
int skin_list_count(const skin_list *l);
// The path of the skin image of prefix whose display name is name, found
// in the data file list as skin_list_build would list it; null for
// "default", for no name and for a name no data file has. Names that come
// from outside can only ever pick a listed data file.
const char *skin_find_path(const char *prefix, const char *name);
