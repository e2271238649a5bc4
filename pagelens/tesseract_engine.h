#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <tesseract/publictypes.h>

#include "engine_line.h"
#include "image.h"

namespace tesseract {
class TessBaseAPI;
}

namespace pagelens {

// Tesseract 5 loaded with "jpn+eng" (Japanese preferred) from Debian's
// tessdata. Loading the models takes about 0.3 s, so a process loads one engine
// and reuses it for every page. Not safe for use from two threads at once.
class TesseractEngine {
 public:
  // The process's engine, loaded on the first call and the same object on
  // every later one; null when the engine or its models cannot be loaded.
  static std::shared_ptr<TesseractEngine> shared();

  ~TesseractEngine();
  TesseractEngine(const TesseractEngine&) = delete;
  TesseractEngine& operator=(const TesseractEngine&) = delete;

  // Recognises image as it stands (already turned upright) with the given
  // page-segmentation mode, on the calling thread only. Every line the engine
  // found, confident or not, in its reading order, with its words, their
  // confidences and their character results; empty when it found none. None
  // for an image that is not whole (Image::isWhole) and when the engine fails.
  std::optional<std::vector<EngineLine>> read(const Image& image, tesseract::PageSegMode mode);

 private:
  TesseractEngine();
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace pagelens
