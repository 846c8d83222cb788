// The bike models of the Bike choice and the prefixes of their graphics.
#include "game/rules/skin.h"

#include <string.h>

// Maps each bike model to the prefix that selects its graphics files. skin_bike_prefix searches
// this table from the top for an exact match, so "450sxf" without its year finds nothing. The
// result can go to skin_list_build as it is, since a null prefix there yields just the default
// look. The dash that ends each prefix keeps similar models apart: "yz250f-" does not match a file
// starting with "yz250f_se-".
const skin_bike_model skin_bike_models[SKIN_BIKE_MODELS] = {
    {"450sxf(2011)", "450sxf-"}, {"crf450(2011)", "crf450-"}, {"kx450f(2011)", "kx450f-"},
    {"rmz450(2011)", "rmz450-"}, {"yz450f(2011)", "yz450f-"}, {"350sxf(2011)", "350sxf-"},
    {"250sx(2012)", "250sx-"},   {"cr250(2007)", "cr250-"},   {"kx250(2006)", "kx250-"},
    {"rm250(2008)", "rm250-"},   {"yz250(2012)", "yz250-"},   {"crf250(2009)", "crf250-"},
    {"kx250f(2009)", "kx250f-"}, {"rmz250(2009)", "rmz250-"}, {"yz250f(2009)", "yz250f-"},
    {"crf250(2008)", "crf250-"}, {"kx250f(2008)", "kx250f-"}, {"rmz250(2008)", "rmz250-"},
    {"yz250f(2008)", "yz250f-"}, {"crf250(2007)", "crf250-"}, {"kx250f(2007)", "kx250f-"},
    {"rmz250(2007)", "rmz250-"}, {"yz250f(2007)", "yz250f-"}, {"yz250f_se(2006)", "yz250f_se-"},
    {"125sx", "125sx-"},         {"cr125", "cr125-"},         {"kx125", "kx125-"},
    {"rm125", "rm125-"},         {"yz125", "yz125-"},         {"rs50cr", "cr125-"},
    {"rs50kx", "kx125-"},        {"rs50rm", "rm125-"},        {"rs50yz", "yz125-"},
};

// Repeats the model column of skin_bike_models in the same order, so an index means the same bike
// in both. Add, remove or move entries in both tables together.
const char *const skin_bike_model_names[SKIN_BIKE_MODELS] = {
    "450sxf(2011)", "crf450(2011)", "kx450f(2011)", "rmz450(2011)",    "yz450f(2011)",
    "350sxf(2011)", "250sx(2012)",  "cr250(2007)",  "kx250(2006)",     "rm250(2008)",
    "yz250(2012)",  "crf250(2009)", "kx250f(2009)", "rmz250(2009)",    "yz250f(2009)",
    "crf250(2008)", "kx250f(2008)", "rmz250(2008)", "yz250f(2008)",    "crf250(2007)",
    "kx250f(2007)", "rmz250(2007)", "yz250f(2007)", "yz250f_se(2006)", "125sx",
    "cr125",        "kx125",        "rm125",        "yz125",           "rs50cr",
    "rs50kx",       "rs50rm",       "rs50yz",
};

const char *skin_bike_prefix(const char *model)
{
    for (int i = 0; i < SKIN_BIKE_MODELS; i++)
        if (strcmp(skin_bike_models[i].model, model) == 0)
            return skin_bike_models[i].prefix;
    return nullptr;
}
