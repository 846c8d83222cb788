// Engine-sound data: the bike classes' default ".braap" files, the two
// "SOUNDTABLE" files and their raw signed 16-bit sample files, made from a
// small engine model (firing pulses at the row's rpm rung through the
// exhaust pipe's resonance, two-stroke or four-stroke by table).
#pragma once

#include "tools/databuilder/db.h"

enum {
    DB_ENGINE_CLASSES = 5, // 50, 125, 250, 250f, 450f
    DB_ENGINE_ROWS = 3,    // rpm rows of a table
    DB_ENGINE_COLUMNS = 2, // load 0 and 1
    DB_ENGINE_PERIOD = 8,  // engine cycles per sample file
};

// The ".braap" file of class index (DB_ENGINE_CLASSES order).
int db_make_engine_braap(db_buf *out, int class_index);
// The "SOUNDTABLE" file: stroke 4 four-stroke, 2 two-stroke.
int db_make_engine_table(db_buf *out, int stroke);
// One cell's samples: arg = stroke * 100 + row * 10 + column.
int db_make_engine_samples(db_buf *out, int arg);
