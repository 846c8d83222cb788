// The shipped points series: a season of four events over the shipped
// tracks for twenty robots of the roster and the player.
#include "tools/databuilder/db_files.h"

namespace {

struct db_series_event {
    const char *name, *track;
    int minutes, laps;
    int closes_round; // the round's ranking pays round points
};

const db_series_event kEvents[] = {
    {"Rabbit Hill Opener", "rabbithill", 0, 3, 0},
    {"Tiny Track Sprint", "tinytrack", 0, 5, 1},
    {"Rabbit Hill Heat", "rabbithill", 0, 3, 0},
    {"Rabbit Hill Final", "rabbithill", 0, 5, 1},
};

// Points for places (and round ranks) 1 to 20; the rest of the 40 score 0.
const int kPoints[20] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

void points_row(db_buf *out, int paid)
{
    for (int i = 0; i < 40; i++)
        db_buf_printf(out, "%d ", paid && i < 20 ? kPoints[i] : 0);
    db_buf_printf(out, "\n");
}

} // namespace

int db_make_series(db_buf *out, int)
{
    const int robots = 20, first_number = 20;
    db_buf_printf(out, "\"Trelvane Spring Cup\" %d Amateur\n", robots);
    for (int i = 0; i < robots; i++)
        db_buf_printf(out, "%d ", first_number + i);
    db_buf_printf(out, "\n%d\n", (int)(sizeof kEvents / sizeof kEvents[0]));
    for (const db_series_event &e : kEvents) {
        db_buf_printf(out, "\"%s\" %s %d %d\n", e.name, e.track, e.minutes, e.laps);
        points_row(out, 1);
        points_row(out, e.closes_round);
    }
    return 1;
}
