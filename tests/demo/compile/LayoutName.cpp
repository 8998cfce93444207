// Built by the compiler alone, with NAME set to a name of the village's layout: a right
// name builds, a mistyped one stops the build.
#include "demo/VillageLayout.h"

int main() { return LayoutOf(VillageAnimation::NAME).X; }
