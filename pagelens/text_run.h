#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf_document.h"
#include "recognizer.h"

namespace pagelens {

// The plain-text run: every selected page read in its best orientation. Returns
// exactly what goes to standard output: the page texts joined by form feeds,
// then "\n". `only` holds 1-based page numbers; a negative maxPages counts as 0.
// Reads one reading after another in this process.
std::string runText(const PdfDocument& document, const std::optional<std::vector<int64_t>>& only,
                    int64_t maxPages, Recognizer& recognizer);

// The same output, read by up to `jobs` worker processes at once (no more than
// four for each page to read: a sparse page needs four readings), each reading
// given `deadline` (see runInWorkers).
// POSIX only.
std::string runText(const PdfDocument& document, const std::optional<std::vector<int64_t>>& only,
                    int64_t maxPages, Recognizer& recognizer, int64_t jobs,
                    std::chrono::milliseconds deadline);

}  // namespace pagelens
