// Compiled with the link-file layer's flags: the operating system is below the machine.
#include "platform/os/Os.h"
