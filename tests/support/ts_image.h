// Image files made byte by byte for tests of the image readers' bounds.
#pragma once

#include <string>

// A PNG whose header claims w x h 8-bit RGBA pixels and whose image data is
// a few bytes (one empty deflate stream): what a reader must refuse before
// it allocates for the claimed size.
std::string ts_png_claiming(int w, int h);
