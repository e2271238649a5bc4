#pragma once

#include "image.h"
#include "recognizer.h"

namespace pagelens {

// A copy of image turned as the orientation names: up as it is, down a half
// turn, right a quarter turn clockwise, left a quarter turn counter-clockwise.
// A quarter turn swaps width and height. An image that is not whole (isWhole)
// turns into the empty image.
Image turn(const Image& image, Orientation orientation);

}  // namespace pagelens
