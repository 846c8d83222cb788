// The five riding styles and the built-in field of 80 robot riders.
#include <string.h>

#include "autopilot/autopilot.h"
#include "platform/wenk.h"

// Holds the riding styles and the robot field as constant tables, and turns a style's name into
// the row number a rider carries. Each roster row names its style as text, and those names match
// rows 1 to 3 here: riders 20 to 39 and 60 to 79 are "vollan", 40 to 59 "kesh", 80 to 99 "pell";
// "tester" appears in no roster row. Because riders store a position and not a name, the order of
// these rows matters: row 0 cannot be picked by name, and row 1 is the fallback. A style renamed
// here must be renamed in the roster too.
const personality autopilot_personalities[AUTOPILOT_PERSONALITIES] = {
    {"empty", 0, 0, 0, 0, 0},
    {"kesh", 0, 0, 1.0f, 0.2f, 0.4f},
    {"vollan", 2, 1, 10, 0.2f, 0.4f},
    {"pell", 1, 0, 10, 0, 0.1f},
    {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

// Riders "20".."99"; texts left null ride the bike row's or skin list's
// defaults.
const robot_roster_row robot_roster[AUTOPILOT_ROSTER] = {
    {"20", "vollan", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"21", "vollan", "kx125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"22", "vollan", "kx125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"23", "vollan", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png", "@wheels-alt1.png"},
    {"24", "vollan", "kx125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"25", "vollan", "yz125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"26", "vollan", "yz125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"27", "vollan", "yz125", "@rider_body-alt2.png", nullptr, "@yz125-alt1.png", "@wheels-alt1.png"},
    {"28", "vollan", "yz125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"29", "vollan", "yz125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"30", "vollan", "cr125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"31", "vollan", "cr125", "@rider_body-alt3.png", nullptr, "@cr125-alt1.png", "@wheels-alt1.png"},
    {"32", "vollan", "cr125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"33", "vollan", "cr125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"34", "vollan", "cr125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"35", "vollan", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
    {"36", "vollan", "rm125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"37", "vollan", "rm125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"38", "vollan", "rm125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"39", "vollan", "rm125", "@rider_body-alt2.png", nullptr, nullptr, nullptr},
    {"40", "kesh", "crf250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"41", "kesh", "crf250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"42", "kesh", "crf250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"43", "kesh", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "kesh", "crf250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"45", "kesh", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"46", "kesh", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"47", "kesh", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"48", "kesh", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"49", "kesh", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"50", "kesh", "rmz250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"51", "kesh", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "kesh", "rmz250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"53", "kesh", "rmz250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"54", "kesh", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"55", "kesh", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"56", "kesh", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"57", "kesh", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"58", "kesh", "yz250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"59", "kesh", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "vollan", "crf250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"61", "vollan", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"62", "vollan", "crf250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"63", "vollan", "crf250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"64", "vollan", "crf250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"65", "vollan", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"66", "vollan", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"67", "vollan", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"68", "vollan", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"69", "vollan", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"70", "vollan", "rmz250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"71", "vollan", "rmz250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"72", "vollan", "rmz250", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"73", "vollan", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"74", "vollan", "yz250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"75", "vollan", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"76", "vollan", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"77", "vollan", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"78", "vollan", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"79", "vollan", "yz250f_se(2006)", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"80", "pell", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"81", "pell", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"82", "pell", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"83", "pell", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"84", "pell", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"85", "pell", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"86", "pell", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"87", "pell", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"88", "pell", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"89", "pell", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"90", "pell", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"91", "pell", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"92", "pell", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"93", "pell", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"94", "pell", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"95", "pell", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"96", "pell", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"97", "pell", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"98", "pell", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"99", "pell", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
};

// Scans the table from row 1 and stores the position of the first exact, case-sensitive match. For
// "pell" it compares "kesh", "vollan", then "pell", and stores 3. Whatever name is given, the
// rider leaves with an index from 1 up, since a failed search stores the fallback instead of
// keeping the earlier value: a rider at 3 who is given "Pell" drops to 1. The rider is written on
// both paths without a test, so r must not be null.
void autopilot_set_personality(rider *r, const char *name)
{
    // Starting at 1 keeps row 0 out of reach: asking for "empty" by name finds nothing and ends in
    // the fallback, like a misspelt name. The bound is the declared size of the table, not the
    // number of rows written out, so raising the constant without adding a row would make this
    // loop visit a zero-filled one. The null test has to stand before strcmp, which may not be
    // given a null pointer; with a null name no row matches.
    for (int i = 1; i < AUTOPILOT_PERSONALITIES; i++)
        if (name && !strcmp(name, autopilot_personalities[i].name)) {
            // The loop counter is itself the value to keep, as it counts table rows from 0: "kesh"
            // gives 1, "vollan" 2, "pell" 3 and "tester" 4. Inserting a row in the middle shifts
            // the numbers of those after it, so code that holds a fixed index would then mean
            // another style. Returning at once lets the first of two equal names win and skips the
            // fallback below.
            r->personality_index = i;
            return;
        }
    // Reached only when no row matched, which covers a null, empty, unknown or differently cased
    // name and "empty" itself. The fallback is a position and not a name, so it means "kesh" only
    // as long as that row stays second in the table; putting another style there changes what
    // riders with a bad name get.
    r->personality_index = 1;
    // A null name is swapped for an empty string because %s needs a valid string to print. Null
    // and empty names therefore give the same message, with nothing between the quotes. The text
    // does not say which style was used instead.
    wenk_log("auto pilot personality '%s' not found\n", name ? name : "");
}
