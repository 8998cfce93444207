/*
 * Hands back the icon art's own pixels, uncopied, with their side.
 */
#include "platform/backends/WindowIcon.h"

#include "icon/WindowIconArt.h"

const uint32_t* WindowIconPixels(int& side) {
  side = WindowIconSize;
  return WindowIconArgb;
}
