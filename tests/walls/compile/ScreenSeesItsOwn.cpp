// Compiled with the screen layer's flags: what it may see builds.
#include "linkfile/LinkFile.h"
#include "platform/Pc.h"
#include "screen/Screen.h"
