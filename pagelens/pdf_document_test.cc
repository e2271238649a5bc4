#include "pdf_document.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagelens {
namespace {

using testkit::fixture;
using testkit::makePdf;
using testkit::PdfPageSpec;
using testkit::TempDir;

// A black square of side 20 in the page's top-left corner (PDF space has its
// origin bottom-left), so where it lands shows how the page was turned.
std::string topLeftSquare(double height) {
  return "0 g 0 " + std::to_string(height - 20) + " 20 20 re f";
}

// The mean grey of a small patch centred at the fractions fx, fy of the image.
double patchGrey(const Image& image, double fx, double fy) {
  const int cx = static_cast<int>(fx * image.width);
  const int cy = static_cast<int>(fy * image.height);
  double sum = 0;
  int n = 0;
  for (int y = cy - 2; y <= cy + 2; ++y) {
    for (int x = cx - 2; x <= cx + 2; ++x) {
      sum += image.pixels[static_cast<std::size_t>(y) * image.width + x];
      ++n;
    }
  }
  return sum / n;
}

TEST(OpenPdf, GivesNoneForWhatIsNotAnOpenablePdf) {
  TempDir dir;
  const std::string text = dir.write("notes.pdf", "just some words\n");
  const std::string empty = dir.write("empty.pdf", "");
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string noisy = dir.write("noise.pdf", noise);
  const std::string headerOnly = dir.write("header.pdf", "%PDF-1.4\n");
  const std::string fifo = (dir.path() / "pipe.pdf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const std::string cases[] = {
      "",
      (dir.path() / "missing.pdf").string(),
      dir.path().string(),
      text,
      empty,
      noisy,
      headerOnly,
      fifo,  // not a regular file: must not block waiting for a writer
      fixture("locked.pdf"),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(openPdf(path), nullptr);
  }
}

TEST(OpenPdf, GivesNoneForAFileItMayNotRead) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string path = dir.write("secret.pdf", makePdf({{}}));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_NE(openPdf(path), nullptr);  // readable by its owner

  // Root reads everything, so the check runs as another user in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    } else if (::chmod(path.c_str(), 0) != 0) {
      ::_exit(2);
    }
    ::_exit(openPdf(path) == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened an unreadable file; 2: could not drop rights";
}

TEST(PdfDocument, GivesPagesWithMediaBoxAndRotation) {
  TempDir dir;
  const std::vector<PdfPageSpec> specs = {
      {200, 100, 0},   {200, 100, 90},  {200, 100, 180},    {200, 100, 270},
      {200, 100, -90}, {200, 100, 450}, {595.5, 842.25, 0},
  };
  const auto document = openPdf(dir.write("pages.pdf", makePdf(specs)));
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->pageCount(), 7);
  const int expectedRotation[] = {0, 90, 180, 270, 270, 90, 0};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const auto page = document->pageAt(i);
    ASSERT_NE(page, nullptr);
    // The media box is given before rotation, whatever the page shows.
    EXPECT_DOUBLE_EQ(page->mediaBox().width, specs[i].width);
    EXPECT_DOUBLE_EQ(page->mediaBox().height, specs[i].height);
    EXPECT_EQ(page->rotation(), expectedRotation[i]);
  }
  for (int64_t index : {int64_t{-1}, int64_t{7}, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(document->pageAt(index), nullptr);
  }
}

TEST(PdfDocument, OpensADocumentWithoutPages) {
  TempDir dir;
  const auto document = openPdf(dir.write("none.pdf", makePdf({})));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->pageCount(), 0);
  EXPECT_EQ(document->pageAt(0), nullptr);
}

TEST(PdfPage, DrawsTheDisplayedPageAtExactlyTheAskedSize) {
  TempDir dir;
  // The square starts top-left; the page turned clockwise carries it round.
  const struct {
    int rotate;
    int width, height;        // asked for, as displayed
    double squareX, squareY;  // where the square lands, as fractions
  } cases[] = {
      {0, 400, 200, 0.025, 0.05},   {90, 200, 400, 0.95, 0.025}, {180, 400, 200, 0.975, 0.95},
      {270, 200, 400, 0.05, 0.975}, {0, 401, 199, 0.025, 0.05},  {90, 333, 777, 0.95, 0.025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "rotate " << c.rotate << " " << c.width << "x" << c.height);
    const auto document =
        openPdf(dir.write("square.pdf", makePdf({{200, 100, c.rotate, topLeftSquare(100)}})));
    ASSERT_NE(document, nullptr);
    const auto page = document->pageAt(0);
    ASSERT_NE(page, nullptr);
    const auto image = page->bitmap(c.width, c.height);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(c.width) * c.height);
    EXPECT_LT(patchGrey(*image, c.squareX, c.squareY), 40) << "the square is not where expected";
    EXPECT_GT(patchGrey(*image, 0.5, 0.5), 215) << "the page is not drawn on white";
    // The opposite corner is blank, so the page was not merely filled.
    EXPECT_GT(patchGrey(*image, 1 - c.squareX, 1 - c.squareY), 215);
  }
}

TEST(PdfPage, PlacesASmallerCropBoxWhereItSitsInTheMediaBox) {
  // The crop box is the media box's top-left quarter; the square sits in its
  // top-left corner. Turned a quarter clockwise, the corner goes top right,
  // and the square keeps its size: a fifth of the displayed width.
  struct Case {
    int rotate;
    double squareX, squareY;  // inside the square
    double clearX, clearY;    // inside the crop box, beside the square
  };
  const Case cases[] = {
      {0, 0.05, 0.1, 0.05, 0.3},
      {90, 0.9, 0.05, 0.7, 0.05},
      {180, 0.95, 0.9, 0.95, 0.7},
      {270, 0.1, 0.95, 0.3, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    TempDir dir;
    const auto document = openPdf(
        dir.write("cropped.pdf",
                  makePdf({{200, 100, c.rotate, topLeftSquare(100), "/CropBox [0 50 100 100]"}})));
    ASSERT_NE(document, nullptr);
    const auto page = document->pageAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->mediaBox().width, 200);
    const bool sideways = c.rotate % 180 != 0;
    const auto image = page->bitmap(sideways ? 200 : 400, sideways ? 400 : 200);
    ASSERT_TRUE(image.has_value());
    EXPECT_LT(patchGrey(*image, c.squareX, c.squareY), 40) << "the square is not in its corner";
    EXPECT_GT(patchGrey(*image, c.clearX, c.clearY), 215) << "the square is stretched";
  }
}

TEST(PdfPage, RefusesAnEmptySize) {
  TempDir dir;
  const auto document = openPdf(dir.write("a.pdf", makePdf({{}})));
  ASSERT_NE(document, nullptr);
  const auto page = document->pageAt(0);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->bitmap(0, 10).has_value());
  EXPECT_FALSE(page->bitmap(10, -1).has_value());
}

TEST(PdfPage, DrawsTheRotatedPagesOfAGeneratedDocument) {
  const auto document = openPdf(fixture("bench.pdf"));
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->pageCount(), 10);
  const int expectedRotation[] = {0, 0, 0, 0, 90, 180, 270, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const auto page = document->pageAt(i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rotation(), expectedRotation[i]);
    const PageSize box = page->mediaBox();
    const bool drawnSideways = i == 7 || i == 8;  // landscape sheets, text turned in the content
    EXPECT_DOUBLE_EQ(box.width, drawnSideways ? 842 : 595);
    EXPECT_DOUBLE_EQ(box.height, drawnSideways ? 595 : 842);
    const bool sideways = page->rotation() % 180 != 0;
    const int width = static_cast<int>(2 * (sideways ? box.height : box.width));
    const int height = static_cast<int>(2 * (sideways ? box.width : box.height));
    const auto image = page->bitmap(width, height);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(width) * height);
  }
}

// Whatever poppler makes of a damaged file, the answer is a document or none,
// a page or none, a bitmap or none: never a crash.
void exercise(const std::string& path) {
  const auto document = openPdf(path);
  if (!document) return;
  for (int64_t i = 0; i < document->pageCount() && i < 4; ++i) {
    const auto page = document->pageAt(i);
    if (!page) continue;
    (void)page->mediaBox();
    (void)page->rotation();
    if (const auto image = page->bitmap(60, 80)) {
      EXPECT_EQ(image->pixels.size(), 60u * 80u);
    }
  }
}

TEST(PdfDocument, SurvivesDamagedFiles) {
  TempDir dir;
  const std::string whole =
      makePdf({{612, 792, 0, "BT /F1 24 Tf 72 700 Td (Hello) Tj ET"}, {612, 792, 90}});
  for (std::size_t cut :
       {whole.size() - 1, whole.size() - 30, whole.size() / 2, whole.size() / 4, std::size_t{20}}) {
    SCOPED_TRACE(cut);
    exercise(dir.write("cut.pdf", whole.substr(0, cut)));
  }
  // Bytes flipped at random inside an otherwise valid file.
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string damaged = whole;
    for (int k = 0; k < 8; ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    exercise(dir.write("flipped.pdf", damaged));
  }
  // A document of compressed streams and embedded fonts cut in half.
  const std::string bytes = testkit::readFile(fixture("bench.pdf"));
  ASSERT_FALSE(bytes.empty());
  exercise(dir.write("real-cut.pdf", bytes.substr(0, bytes.size() / 2)));
}

}  // namespace
}  // namespace pagelens
