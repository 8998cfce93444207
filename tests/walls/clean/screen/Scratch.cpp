// What the screen layer may use: its own, the link files, the machine's public side.
#include "linkfile/LinkFile.h"
#include "platform/Pc.h"
#include "screen/Screen.h"
#include "Sibling.h"
