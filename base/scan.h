// The formatted stream reader: scanf-style formats read from a stream
// through its one pushed-back byte. It is the program's own reader, not the
// C library's: numbers accumulate in extended precision, integers wrap in
// 32 bits, and its return values are the contract below. Stored "%s" and
// "%[" conversions must carry a width (a format without one is refused and
// ends the call), so a text never runs past its buffer.
//
// Conversions: d i o x X (32-bit, 16-bit with "h"), f (float; double with
// "l"; long double with "ll", "L" or "q"), s, c, [set], n, %%. Others end
// the call. "*" suppresses the assignment.
#pragma once

#include <stdarg.h>

#include "base/stream.h"

enum {
    FS_SCAN_SUPPRESS = 1, // fs_scan_int flags: do not store
    FS_SCAN_SHORT = 2,    // fs_scan_int flags: store 16 bits
};

// Returns the number of assignments when the format is used up or a
// conversion fails to match; -1 when a literal does not match or meets the
// end of input, or when the input ends before the first assignment.
int fs_scanf(stream *s, const char *format, ...);
// As fs_scanf with an argument list.
int fs_vscanf(stream *s, const char *format, va_list ap);
// One integer conversion in base (0: automatic, 8, 10, 16) with width
// (0: no limit) and FS_SCAN_ flags, storing through the next pointer of
// *args: 1 read, 0 no digits matched, -1 the input ended at its start.
int fs_scan_int(stream *s, va_list *args, int base, int width, int flags);
