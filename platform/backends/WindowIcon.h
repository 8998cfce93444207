// The window's icon: the tree the desktop shows for the program, drawn by iconart from
// our sprite sheet at build time.
#pragma once

#include <cstdint>

// side x side ARGB pixels.
const uint32_t* WindowIconPixels(int& side);
