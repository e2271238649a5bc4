// The layout reader on Tesseract: one reading of the upright image, with
// orientation and script detection so that lines in any of the four directions
// are read as text (without it, text running up or upside down comes back as
// rightward garbage and no geometry can tell the ways apart).

#include "tesseract_layout.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "confident_text.h"
#include "engine_line.h"
#include "layout.h"
#include "recognizer.h"
#include "scoring.h"
#include "tesseract_engine.h"

namespace pagelens {
namespace {

using tesseract::PageIteratorLevel;
using tesseract::ResultIterator;

// The engine's text at `level` (it hands out a copy made with new[]); none
// when it has none there.
std::optional<std::string> textAt(const ResultIterator& it, PageIteratorLevel level) {
  const std::unique_ptr<char[]> text(it.GetUTF8Text(level));
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// The line's text without the line feed the engine ends it with.
std::optional<std::string> lineTextAt(const ResultIterator& it) {
  std::optional<std::string> text = textAt(it, tesseract::RIL_TEXTLINE);
  while (text && !text->empty() && text->back() == '\n') text->pop_back();
  return text;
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

// The line at `it`, its words as read and how confidently into `read`.
EngineLine lineAt(ResultIterator& it, std::string text, std::vector<ReadWord>& read) {
  EngineLine line;
  line.text = std::move(text);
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
    EngineWord word;
    word.box = boxAt(it, tesseract::RIL_WORD);
    read.push_back(
        {textAt(it, tesseract::RIL_WORD).value_or(""), it.Confidence(tesseract::RIL_WORD)});
    if (!it.Empty(tesseract::RIL_SYMBOL)) {
      do {
        word.symbols.push_back(
            {textAt(it, tesseract::RIL_SYMBOL).value_or(""), boxAt(it, tesseract::RIL_SYMBOL)});
      } while (!it.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
               it.Next(tesseract::RIL_SYMBOL));
    }
    line.words.push_back(std::move(word));
  } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
           it.Next(tesseract::RIL_WORD));
  return line;
}

class TesseractLayoutReader : public LayoutReader {
 public:
  explicit TesseractLayoutReader(std::shared_ptr<TesseractEngine> engine)
      : engine_(std::move(engine)) {}

  Layout readLayout(const Image& image) override {
    try {
      if (!engine_->read(image, tesseract::PSM_AUTO_OSD)) return {};
      return layoutOf(observations(image), image.width, image.height);
    } catch (const std::exception&) {
      return {};
    }
  }

 private:
  std::vector<Observation> observations(const Image& image) {
    std::vector<Observation> out;
    for (const EngineLine& line : linesOfLastReading(*engine_))
      out.push_back(observationOf(line, image.width, image.height));
    return out;
  }

  std::shared_ptr<TesseractEngine> engine_;
};

}  // namespace

std::vector<EngineLine> linesOfLastReading(TesseractEngine& engine) {
  std::vector<EngineLine> lines;
  std::unique_ptr<ResultIterator> it(engine.api().GetIterator());
  if (!it) return lines;
  it->Begin();
  if (it->Empty(tesseract::RIL_TEXTLINE)) return lines;
  do {
    // Where text is not upright the engine also makes "lines" of a few
    // stroke slivers that it reads as nothing but a space: it recognised no
    // text there, so they are no lines.
    std::optional<std::string> text = lineTextAt(*it);
    if (!text || count(*text) == 0) continue;
    // The walk over the line's words stops on its last word, so the next
    // step by line still goes to the line after this one.
    std::vector<ReadWord> read;
    EngineLine line = lineAt(*it, std::move(*text), read);
    // What the engine cannot read it still returns, as lines of garbage that
    // run any way; a column of boxed entries it could not read outvoted the
    // one real line of its page and turned the page sideways. Held to the
    // plain-text run's rule, such a page keeps only what was really read.
    if (isConfident(read, kMinLineConfidence)) lines.push_back(std::move(line));
  } while (it->Next(tesseract::RIL_TEXTLINE));
  return lines;
}

std::unique_ptr<LayoutReader> makeLayoutReader() {
  std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  if (!engine) return nullptr;
  return std::make_unique<TesseractLayoutReader>(std::move(engine));
}

}  // namespace pagelens
