#pragma once

#include <optional>

#include "image.h"
#include "pdf_document.h"

namespace pagelens {

// The resolution of every image we draw: twice the displayed page's size. The
// engine is told it too, so that it measures the print in the right units.
inline constexpr int kPixelsPerInch = 144;

// The displayed page at twice its size (kPixelsPerInch; a PDF has 72 units an
// inch), rotation applied. None when a doubled side is not strictly between 0
// and 20000 (or not a number), or the page cannot be drawn in bounded time.
std::optional<Image> render(const PdfPage& page);

}  // namespace pagelens
