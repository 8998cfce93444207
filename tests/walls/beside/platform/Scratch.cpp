// From platform/ the compiler would find "backends/Window.h" beside the file.
#include "backends/Window.h"
