#pragma once

#include <cstdint>
#include <ostream>

#include "pdf_document.h"
#include "recognizer.h"

namespace pagelens {

// The layout run: one JSON record per page of the first maxPages pages (a
// negative maxPages counts as 0), each written to `out` with "\n" as soon as the
// page is done.
void runLayout(const PdfDocument& document, int64_t maxPages, bool boxes, LayoutReader& reader,
               std::ostream& out);

}  // namespace pagelens
