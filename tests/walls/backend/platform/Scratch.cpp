// The machine names a back end by its full name.
#include "platform/backends/Window.h"
