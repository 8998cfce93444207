// Compiled with the screen layer's own flags: the machine's private header is not there.
#include "platform/Machine.h"
