#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image.h"

namespace pagelens {

// A page's media box in PDF units (1/72 inch), before the page's rotation.
struct PageSize {
  double width = 0;
  double height = 0;
};

class PdfPage {
 public:
  virtual ~PdfPage() = default;
  virtual PageSize mediaBox() const = 0;
  // Clockwise, in degrees, a multiple of 90 (may be negative or beyond 360).
  virtual int rotation() const = 0;
  // The page as displayed (rotation applied), drawn to exactly width x height
  // pixels; none when it cannot be drawn, including when drawing does not finish
  // in bounded time.
  virtual std::optional<Image> bitmap(int width, int height) const = 0;
};

class PdfDocument {
 public:
  virtual ~PdfDocument() = default;
  virtual int64_t pageCount() const = 0;
  // None for an index outside 0 .. pageCount()-1 or a page that cannot be had.
  virtual std::unique_ptr<PdfPage> pageAt(int64_t index) const = 0;
};

// Opens the file at path (relative to the working directory). None when it is
// missing, not a regular readable file, not a PDF, damaged beyond opening, or
// locked by a password.
std::unique_ptr<PdfDocument> openPdf(const std::string& path);

}  // namespace pagelens
