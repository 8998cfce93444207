// The machine names the host.
#include "host/Host.h"
