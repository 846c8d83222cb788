// The rider's number plate text and the graphics handles of his skins.
//
// The simulation never depends on graphics: models and textures are loaded
// by the drawing side when it can, and a headless run leaves every handle
// empty, which the drawing skips.
#include <string.h>

#include "sim/rider_private.h"

void rider_load_assets(rider *r, const char *number_text, const char *body_skin,
                       const char *head_skin, const char *bike_skin, const char *wheels_skin) {
    (void)body_skin;
    (void)head_skin;
    (void)bike_skin;
    (void)wheels_skin;
    char *out = r->assets.number_text;
    strncpy(out, number_text ? number_text : "", RIDER_NUMBER_TEXT - 1);
    out[RIDER_NUMBER_TEXT - 1] = 0;
}

void rider_free_assets(rider *r) { (void)r; }
