// Screenshots: the frame buffer saved as "@screenshot%03d.png", numbered on
// from the highest number among the data files when the first one is taken.
#pragma once

// The first number to use given the data file names (null ended).
unsigned screenshot_first_number(const char *const *names);
// Saves the frame buffer as the next numbered PNG and announces it on the
// console: "Saved ..." when written, "Can't save ..." when not.
void main_screenshot(void);
