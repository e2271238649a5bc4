// The PDF documents of pagelens, read through poppler's C++ API.

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "bounded_draw.h"
#include "pdf_document.h"

namespace pagelens {
namespace {

// Poppler reports every oddity of a damaged file on standard error; the host
// reads our standard error as our own messages, so its reports are dropped.
void ignorePopplerMessage(const std::string&, void*) {}

void silencePoppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });
}

int degreesOf(poppler::page::orientation_enum orientation) {
  switch (orientation) {
    case poppler::page::landscape:
      return 90;
    case poppler::page::upside_down:
      return 180;
    case poppler::page::seascape:
      return 270;
    case poppler::page::portrait:
      break;
  }
  return 0;
}

class PopplerPage final : public PdfPage {
 public:
  // The page keeps the document alive: poppler's pages point into it.
  PopplerPage(std::shared_ptr<const poppler::document> document,
              std::unique_ptr<poppler::page> page)
      : document_(std::move(document)), page_(std::move(page)) {}

  PageSize mediaBox() const override {
    const poppler::rectf box = page_->page_rect(poppler::media_box);
    return {std::fabs(box.width()), std::fabs(box.height())};
  }

  int rotation() const override { return degreesOf(page_->orientation()); }

  std::optional<Image> bitmap(int width, int height) const override {
    if (width <= 0 || height <= 0) return std::nullopt;
    try {
      // A damaged page can keep poppler's renderer busy for ever; drawn in a
      // child process, it is cut off at the deadline and the run goes on.
      return drawBounded([&] { return draw(width, height); }, width, height, kDrawDeadline);
    } catch (...) {
      // Poppler itself does not throw, but an allocation for a large page can.
      return std::nullopt;
    }
  }

 private:
  std::optional<Image> draw(int width, int height) const {
    // Poppler draws the crop box only. Drawn at the scale that makes the
    // displayed media box fill width x height, and shifted to where the crop
    // box sits inside the media box, it lands in place on a bitmap of the
    // whole media box; what lies outside the crop box stays blank. For the
    // usual page the two boxes are one.
    const poppler::rectf media = page_->page_rect(poppler::media_box);
    const poppler::rectf crop = page_->page_rect(poppler::crop_box);
    // The crop box's margins inside the media box, as the unturned page
    // shows them (PDF's y runs upward, the image's downward).
    const double marginLeft = crop.x() - media.x();
    const double marginRight = media.x() + media.width() - (crop.x() + crop.width());
    const double marginTop = media.y() + media.height() - (crop.y() + crop.height());
    const double marginBottom = crop.y() - media.y();
    double shownWidth = media.width();
    double shownHeight = media.height();
    double shownLeft = marginLeft;
    double shownTop = marginTop;
    switch (rotation()) {  // turned clockwise
      case 90:
        std::swap(shownWidth, shownHeight);
        shownLeft = marginBottom;
        shownTop = marginLeft;
        break;
      case 180:
        shownLeft = marginRight;
        shownTop = marginBottom;
        break;
      case 270:
        std::swap(shownWidth, shownHeight);
        shownLeft = marginTop;
        shownTop = marginRight;
        break;
    }
    if (!(shownWidth > 0) || !(shownHeight > 0)) return std::nullopt;
    const double xres = 72.0 * width / shownWidth;
    const double yres = 72.0 * height / shownHeight;
    const int sliceX = -static_cast<int>(std::lround(shownLeft * xres / 72.0));
    const int sliceY = -static_cast<int>(std::lround(shownTop * yres / 72.0));

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    // Asking for a slice of width x height fixes the pixel size whatever
    // rounding the resolutions suffer.
    const poppler::image drawn = renderer.render_page(page_.get(), xres, yres, sliceX, sliceY,
                                                      width, height, poppler::rotate_0);
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_gray8) return std::nullopt;
    if (drawn.width() != width || drawn.height() != height) return std::nullopt;

    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const char* rows = drawn.const_data();
    const auto stride = static_cast<std::size_t>(drawn.bytes_per_row());
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
      std::memcpy(image.pixels.data() + y * static_cast<std::size_t>(width), rows + y * stride,
                  static_cast<std::size_t>(width));
    }
    return image;
  }

  std::shared_ptr<const poppler::document> document_;
  std::unique_ptr<poppler::page> page_;
};

class PopplerDocument final : public PdfDocument {
 public:
  explicit PopplerDocument(std::shared_ptr<const poppler::document> document)
      : document_(std::move(document)) {}

  int64_t pageCount() const override { return document_->pages(); }

  std::unique_ptr<PdfPage> pageAt(int64_t index) const override {
    if (index < 0 || index >= pageCount()) return nullptr;
    std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
    if (!page) return nullptr;
    return std::make_unique<PopplerPage>(document_, std::move(page));
  }

 private:
  std::shared_ptr<const poppler::document> document_;
};

}  // namespace

std::unique_ptr<PdfDocument> openPdf(const std::string& path) {
  silencePoppler();
  // Only a regular file goes to poppler: a directory or a device would make it
  // report a damaged PDF at best and block on a pipe at worst.
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  std::shared_ptr<poppler::document> document;
  try {
    document.reset(poppler::document::load_from_file(path));
  } catch (...) {
    return nullptr;  // an allocation for a huge damaged file can throw
  }
  // A document that needs a password opens locked; without the password none
  // of its pages can be read, so it counts as not opened.
  if (!document || document->is_locked()) return nullptr;
  return std::make_unique<PopplerDocument>(std::move(document));
}

}  // namespace pagelens
