// Colour ramps: shades picked along a ramp of colour indices with ordered dithering, and
// palette entries blended through a few colour stops.
#pragma once

#include <cstdint>
#include <vector>

// The 4 x 4 ordered-dither threshold at (x, y), in (0, 1).
double DitherThreshold(int x, int y);

// A shade from a ramp of n colours: value 0 .. n-1, fractions dithered.
uint8_t RampColour(int x, int y, double value, const uint8_t* ramp, int n);

// The same along a whole ramp: t from 0 (its first colour) to 1 (its last).
uint8_t ShadeAlong(int x, int y, double t, const std::vector<uint8_t>& ramp);

// A colour in 6-bit VGA values.
struct Rgb {
  uint8_t R, G, B;
};

// palette: 768 bytes, three to an entry.
void SetColour(uint8_t* palette, int index, Rgb colour);

// Entries first..last blended evenly through the stops (two at least), first taking the
// first stop and last the last.
void BlendColours(uint8_t* palette, int first, int last, const std::vector<Rgb>& stops);
