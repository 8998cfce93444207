// Where an installed program finds its data. The build passes both; these defaults are
// for a compiler run by hand.
#pragma once

// The configured data folder (the prefix chosen at configure time).
#ifndef XMAS_INSTALLED_DATA
#define XMAS_INSTALLED_DATA "/usr/local/share/games/xmasdemo"
#endif
// The installed data folder as seen from the installed program's folder, so that a
// prefix chosen at install time, or a moved tree, still finds it.
#ifndef XMAS_DATA_FROM_PROGRAM
#define XMAS_DATA_FROM_PROGRAM "../share/games/xmasdemo"
#endif
