// A relative include that climbs out of the machine into the show.
#include "../screen/Screen.h"
