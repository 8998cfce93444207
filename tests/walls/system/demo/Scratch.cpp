// The show names the operating system.
#include "platform/os/Os.h"
