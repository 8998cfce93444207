#include "screen/Pcx.h"

void LoadPCX(Picture& picture, std::string_view) { picture = nullptr; }
void FreePicture(Picture& picture) { picture = nullptr; }
