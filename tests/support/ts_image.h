// Image files made byte by byte for tests of the image readers' bounds.
#pragma once

#include <string>

// A PNG whose header claims w x h 8-bit RGBA pixels and whose image data is
// a few bytes (one empty deflate stream): what a reader must refuse before
// it allocates for the claimed size.
std::string ts_png_claiming(int w, int h);
// A binary PPM of w x h RGB pixels given bottom row first, as GL reads
// them back.
std::string ts_ppm_bottom_up(const unsigned char *rgb, int w, int h);
