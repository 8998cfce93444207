// Compiled with the back ends' own flags: the host is above them.
#include "host/Host.h"
