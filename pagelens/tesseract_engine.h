#pragma once

#include <memory>

#include <tesseract/publictypes.h>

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
  // page-segmentation mode, on the calling thread only. True when recognition
  // ran; then api().GetIterator() walks the result until the next read. False
  // for an empty image or when the engine fails; the result is then empty.
  bool read(const Image& image, tesseract::PageSegMode mode);

  // The loaded engine, for walking the result of the last read. Use read()
  // rather than SetImage/Recognize, so that every reading gets the same
  // settings and thread limit.
  tesseract::TessBaseAPI& api();

 private:
  TesseractEngine();
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace pagelens
