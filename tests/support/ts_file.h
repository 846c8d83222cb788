// Reading a real file whole, for tests that check what the program wrote.
#pragma once

#include <string>

// The file's bytes; missing when it cannot be opened.
std::string ts_read_file(const std::string &path, const char *missing = "");
