// Real files read and written whole, for tests that check what the program
// wrote and give it files to read.
#pragma once

#include <string>

// The file's bytes; missing when it cannot be opened.
std::string ts_read_file(const std::string &path, const char *missing = "");
// Writes bytes to path, replacing the file; 1 when every byte was written
// and the file closed, else 0.
int ts_write_file(const std::string &path, const std::string &bytes);
