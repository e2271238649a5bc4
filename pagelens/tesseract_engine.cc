#include "tesseract_engine.h"

#include <omp.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "confident_text.h"
#include "recognizer.h"
#include "turn.h"

namespace pagelens {

namespace {

constexpr const char* kTessdata = "/usr/share/tesseract-ocr/5/tessdata";
constexpr const char* kLanguages = "jpn+eng";
constexpr int kPixelsPerInch = 144;

// A text the engine allocated with new[], taken over; null reads as empty.
std::string taken(char* text) {
  const std::unique_ptr<char[]> owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

std::string withoutTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class TesseractRecognizer : public Recognizer {
 public:
  explicit TesseractRecognizer(std::shared_ptr<TesseractEngine> engine) : engine_(std::move(engine)) {}

  std::string recognize(const Image& image, Orientation orientation) override {
    try {
      // The upright reading, the one every page gets, needs no copy.
      const bool read = orientation == Orientation::up
                            ? engine_->read(image, tesseract::PSM_AUTO)
                            : engine_->read(turn(image, orientation), tesseract::PSM_AUTO);
      if (!read) return {};
      return confidentText(lines(), kMinLineConfidence);
    } catch (...) {
      return {};
    }
  }

 private:
  std::vector<ReadLine> lines() {
    std::vector<ReadLine> out;
    std::unique_ptr<tesseract::ResultIterator> it(engine_->api().GetIterator());
    if (!it) return out;
    it->Begin();
    if (it->Empty(tesseract::RIL_TEXTLINE)) return out;
    do {
      ReadLine line;
      line.text = withoutTrailingNewlines(taken(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
      do {
        line.words.push_back({taken(it->GetUTF8Text(tesseract::RIL_WORD)),
                              it->Confidence(tesseract::RIL_WORD)});
        if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) break;
      } while (it->Next(tesseract::RIL_WORD));
      out.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return out;
  }

  std::shared_ptr<TesseractEngine> engine_;
};

}  // namespace

TesseractEngine::TesseractEngine() : api_(std::make_unique<tesseract::TessBaseAPI>()) {}

TesseractEngine::~TesseractEngine() {
  if (api_) api_->End();
}

std::shared_ptr<TesseractEngine> TesseractEngine::shared() {
  static const std::shared_ptr<TesseractEngine> engine = []() -> std::shared_ptr<TesseractEngine> {
    try {
      std::shared_ptr<TesseractEngine> e(new TesseractEngine());
      // The engine's own diagnostics ("Empty page!!", resolution guesses, a
      // missing model) would land on our standard error; the host reads
      // nothing there but our messages. Set before loading, it covers that too.
      e->api_->SetVariable("debug_file", "/dev/null");
      if (e->api_->Init(kTessdata, kLanguages, tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
      return e;
    } catch (...) {
      return nullptr;
    }
  }();
  return engine;
}

bool TesseractEngine::read(const Image& image, tesseract::PageSegMode mode) {
  api_->Clear();
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  // The engine's OpenMP regions ask for several threads each: four readings
  // of a page took 18.8 s of CPU for 5.9 s of wall time, against 6.0 s for
  // 6.2 s on one thread. OMP_THREAD_LIMIT is read only when the runtime loads,
  // before main; with no active parallel levels allowed, every region runs on
  // the calling thread instead, as cheaply as under OMP_THREAD_LIMIT=1. The
  // setting belongs to the calling thread, so it is made on every read.
  omp_set_max_active_levels(0);
  api_->SetPageSegMode(mode);
  api_->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
  api_->SetSourceResolution(kPixelsPerInch);
  return api_->Recognize(nullptr) == 0;
}

tesseract::TessBaseAPI& TesseractEngine::api() { return *api_; }

std::unique_ptr<Recognizer> makeRecognizer() {
  std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  if (!engine) return nullptr;
  return std::make_unique<TesseractRecognizer>(std::move(engine));
}

}  // namespace pagelens
