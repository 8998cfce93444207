// The PCX loader: a 320 x 200, 256-colour PCX datafile into one Picture block.
#pragma once

#include <string_view>

#include "screen/Screen.h"

void LoadPCX(Picture& picture, std::string_view name);
void FreePicture(Picture& picture);
