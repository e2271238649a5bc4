// The recognisers of pagelens on Tesseract: one walk over the engine's result
// gives the lines that both the plain reading and the layout reading are made
// from.

#include "tesseract_engine.h"

#include <omp.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "confident_text.h"
#include "layout.h"
#include "recognizer.h"
#include "render.h"
#include "turn.h"

namespace pagelens {

namespace {

using tesseract::PageIteratorLevel;
using tesseract::ResultIterator;

constexpr const char* kTessdata = "/usr/share/tesseract-ocr/5/tessdata";
constexpr const char* kLanguages = "jpn+eng";

// The engine's text at `level` (it hands out a copy made with new[]); empty
// when it has none there.
std::string textAt(const ResultIterator& it, PageIteratorLevel level) {
  const std::unique_ptr<char[]> text(it.GetUTF8Text(level));
  return text ? std::string(text.get()) : std::string();
}

PixelBox boxAt(const ResultIterator& it, PageIteratorLevel level) {
  PixelBox box;
  if (!it.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom)) return {};
  return box;
}

// The way text runs when the block's characters have their top towards
// `orientation` and are written in `direction`: the text's own way turned a
// quarter turn clockwise per step of the orientation.
Heading headingOf(tesseract::Orientation orientation, tesseract::WritingDirection direction) {
  int own = 0;  // rightward
  if (direction == tesseract::WRITING_DIRECTION_RIGHT_TO_LEFT) own = 2;
  if (direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM) own = 1;
  return static_cast<Heading>((own + static_cast<int>(orientation)) % 4);
}

// The word at `it` with its character results; the walk stops on its last one.
EngineWord wordAt(ResultIterator& it) {
  EngineWord word;
  word.text = textAt(it, tesseract::RIL_WORD);
  word.confidence = it.Confidence(tesseract::RIL_WORD);
  word.box = boxAt(it, tesseract::RIL_WORD);
  if (it.Empty(tesseract::RIL_SYMBOL)) return word;
  do {
    word.symbols.push_back({textAt(it, tesseract::RIL_SYMBOL), boxAt(it, tesseract::RIL_SYMBOL)});
  } while (!it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
           it.Next(tesseract::RIL_SYMBOL));
  return word;
}

// The line at `it` with its words; the walk stops on its last word, so that the
// next step by line still goes to the line after this one.
EngineLine lineAt(ResultIterator& it) {
  EngineLine line;
  line.text = textAt(it, tesseract::RIL_TEXTLINE);
  while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r'))
    line.text.pop_back();
  line.box = boxAt(it, tesseract::RIL_TEXTLINE);
  PixelSegment baseline;
  if (it.Baseline(tesseract::RIL_TEXTLINE, &baseline.x1, &baseline.y1, &baseline.x2, &baseline.y2))
    line.baseline = baseline;
  tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
  tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
  tesseract::TextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
  float deskew = 0;
  it.Orientation(&orientation, &direction, &order, &deskew);
  line.heading = headingOf(orientation, direction);

  if (it.Empty(tesseract::RIL_WORD)) return line;
  do {
    line.words.push_back(wordAt(it));
  } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
           it.Next(tesseract::RIL_WORD));
  return line;
}

std::vector<EngineLine> linesOf(tesseract::TessBaseAPI& api) {
  std::vector<EngineLine> lines;
  const std::unique_ptr<ResultIterator> it(api.GetIterator());
  if (!it) return lines;
  it->Begin();
  if (it->Empty(tesseract::RIL_TEXTLINE)) return lines;
  do {
    lines.push_back(lineAt(*it));
  } while (it->Next(tesseract::RIL_TEXTLINE));
  return lines;
}

class TesseractRecognizer final : public Recognizer {
 public:
  explicit TesseractRecognizer(std::shared_ptr<TesseractEngine> engine)
      : engine_(std::move(engine)) {}

  std::string recognize(const Image& image, Orientation orientation) override {
    try {
      // The upright reading, the one every page gets, needs no copy.
      const std::optional<std::vector<EngineLine>> lines =
          orientation == Orientation::up
              ? engine_->read(image, tesseract::PSM_AUTO)
              : engine_->read(turn(image, orientation), tesseract::PSM_AUTO);
      if (!lines) return {};
      return confidentText(*lines, kMinLineConfidence);
    } catch (...) {
      return {};
    }
  }

 private:
  std::shared_ptr<TesseractEngine> engine_;
};

// One reading of the upright image, with orientation and script detection so
// that lines in any of the four directions are read as text (without it, text
// running up or upside down comes back as rightward garbage and no geometry
// can tell the ways apart).
class TesseractLayoutReader final : public LayoutReader {
 public:
  explicit TesseractLayoutReader(std::shared_ptr<TesseractEngine> engine)
      : engine_(std::move(engine)) {}

  Layout readLayout(const Image& image) override {
    try {
      std::optional<std::vector<EngineLine>> lines = engine_->read(image, tesseract::PSM_AUTO_OSD);
      if (!lines) return {};
      // What the engine cannot read it still returns, as lines of garbage that
      // run any way; a column of boxed entries it could not read outvoted the
      // one real line of its page and turned the page sideways. Held to the
      // plain reading's rule, such a page keeps only what was really read.
      return layoutOf(confidentLines(std::move(*lines), kMinLineConfidence), image.width,
                      image.height);
    } catch (...) {
      return {};
    }
  }

 private:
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

std::optional<std::vector<EngineLine>> TesseractEngine::read(const Image& image,
                                                             tesseract::PageSegMode mode) {
  try {
    api_->Clear();
    if (!image.isWhole()) return std::nullopt;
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
    if (api_->Recognize(nullptr) != 0) return std::nullopt;
    return linesOf(*api_);
  } catch (...) {
    return std::nullopt;
  }
}

std::unique_ptr<Recognizer> makeRecognizer() {
  std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  if (!engine) return nullptr;
  return std::make_unique<TesseractRecognizer>(std::move(engine));
}

std::unique_ptr<LayoutReader> makeLayoutReader() {
  std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  if (!engine) return nullptr;
  return std::make_unique<TesseractLayoutReader>(std::move(engine));
}

}  // namespace pagelens
