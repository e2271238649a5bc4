#pragma once

#include <optional>

#include "image.h"
#include "pdf_document.h"

namespace pagelens {

// The displayed page at twice its size (144 pixels an inch), rotation applied.
// None when a doubled side is not strictly between 0 and 20000 (or not a
// number), or the page cannot be drawn in bounded time.
std::optional<Image> render(const PdfPage& page);

}  // namespace pagelens
