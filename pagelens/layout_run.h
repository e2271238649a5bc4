#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "pdf_document.h"
#include "recognizer.h"

namespace pagelens {

// The layout run: one JSON record per page of the first maxPages pages (a
// negative maxPages counts as 0), each written to `out` with "\n" as soon as the
// page and every page before it are done. Reads one page after another in this
// process.
void runLayout(const PdfDocument& document, int64_t maxPages, bool boxes, LayoutReader& reader,
               std::ostream& out);

// The same records, read by up to `jobs` worker processes at once (no more than
// there are pages), each page given `deadline` (see runInWorkers); a page whose
// worker died or overran gets the fallback record. POSIX only.
void runLayout(const PdfDocument& document, int64_t maxPages, bool boxes, LayoutReader& reader,
               std::ostream& out, int64_t jobs, std::chrono::milliseconds deadline);

}  // namespace pagelens
