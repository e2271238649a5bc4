#pragma once

// Shared by the tests of pagelens (never linked into the program):
// - fixture / sourceFixture / samplePdf: where the test documents are.
// - readFile / linesOf: a whole file as bytes, a text as its lines.
// - TempDir: a fresh directory, removed with everything in it when the object
//   goes, also when an assertion failed in between.
// - runProgram: runs the built pagelens binary and returns its standard output,
//   standard error and exit status byte for byte.
// - makePdf: a small valid PDF written by hand, for pages of a known size,
//   rotation and content without any generator.
// - FakePdfDocument / FakePdfPage / FakeRecognizer: in-memory stand-ins that
//   record how the runs call them; taggedPage: a fake page told apart by its tag.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_document.h"
#include "recognizer.h"
#include "render.h"

extern char** environ;

namespace pagelens::testkit {

#ifdef PAGELENS_FIXTURES
// A document the build generates into its tree (fixtures/make_fixtures.py),
// or its ground truth, by file name.
inline std::string fixture(const std::string& name) {
  return std::string(PAGELENS_FIXTURES) + "/" + name;
}

// The first page of the generated document `name`.pdf as the runs render it;
// none when it cannot be opened or drawn.
inline std::optional<Image> firstPageOf(const std::string& name) {
  const std::unique_ptr<PdfDocument> document = openPdf(fixture(name + ".pdf"));
  if (!document) return std::nullopt;
  const std::unique_ptr<PdfPage> page = document->pageAt(0);
  if (!page) return std::nullopt;
  return render(*page);
}
#endif

#ifdef PAGELENS_SOURCE_DIR
// A document kept in the source tree because it cannot be generated.
inline std::string sourceFixture(const std::string& name) {
  return std::string(PAGELENS_SOURCE_DIR) + "/fixtures/" + name;
}

// The two-page sample shipped with the program.
inline std::string samplePdf() { return std::string(PAGELENS_SOURCE_DIR) + "/sample/sample.pdf"; }
#endif

// The whole file at `path`, byte for byte; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of `text` without their line feeds; a last line without one
// counts too.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pagelens-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` inside the directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << file;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  std::string out;
  std::string err;
  // The exit status when the program exited; -1 when a signal ended it or it
  // did not end within the time bound (then `timedOut` is set).
  int status = -1;
  int signal = 0;
  bool timedOut = false;
};

#ifdef PAGELENS_BINARY
inline const char* pagelensBinary() { return PAGELENS_BINARY; }
#endif

// Runs `program` with `arguments` (argument 0 is added). Standard input is
// `stdinText` when given, else /dev/null. `extraEnvironment` entries
// ("NAME=value") come after the inherited environment and so win over it.
// A program still running after `timeout` is killed and reported as timed out.
inline ProgramResult runProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::optional<std::string>& stdinText = std::nullopt,
                                const std::vector<std::string>& extraEnvironment = {},
                                std::chrono::seconds timeout = std::chrono::seconds(300)) {
  ProgramResult result;
  ::signal(SIGPIPE, SIG_IGN);  // a program that closes its input early must not kill the test

  int inPipe[2] = {-1, -1}, outPipe[2], errPipe[2];
  if ((stdinText && ::pipe2(inPipe, O_CLOEXEC) != 0) || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
      ::pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinText) {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<std::string> argumentStore{program};
  argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argumentStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentStore;
  for (char** e = environ; *e != nullptr; ++e) environmentStore.emplace_back(*e);
  environmentStore.insert(environmentStore.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (auto& e : environmentStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (stdinText) ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    if (stdinText) ::close(inPipe[1]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }

  int inFd = stdinText ? inPipe[1] : -1;
  if (inFd >= 0) ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (inFd >= 0 && stdinText->empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd : errFd;
      if (fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(inFd, stdinText->data() + written, stdinText->size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == stdinText->size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) ::close(fd);
  }
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(waitStatus) && !result.timedOut) result.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) result.signal = WTERMSIG(waitStatus);
  return result;
}

// One page of a hand-written PDF. `content` is the page's content stream
// (PDF operators; the font /F1 is Helvetica); `extra` goes verbatim into the
// page dictionary, e.g. "/CropBox [0 0 100 100]".
struct PdfPageSpec {
  PdfPageSpec(double width = 612, double height = 792, int rotate = 0, std::string content = {},
              std::string extra = {})
      : width(width),
        height(height),
        rotate(rotate),
        content(std::move(content)),
        extra(std::move(extra)) {}
  double width;
  double height;
  int rotate;
  std::string content;
  std::string extra;
};

// A complete PDF with these pages, with a correct cross-reference table.
inline std::string makePdf(const std::vector<PdfPageSpec>& pages) {
  std::ostringstream pdf;
  std::vector<std::size_t> offsets;  // of objects 1, 2, ...
  const auto object = [&](const std::string& body) {
    offsets.push_back(static_cast<std::size_t>(pdf.tellp()));
    pdf << offsets.size() << " 0 obj\n" << body << "\nendobj\n";
  };
  pdf << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content each.
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PdfPageSpec& page = pages[i];
    std::ostringstream dict;
    dict << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << page.width << " " << page.height
         << "] /Rotate " << page.rotate << " /Resources << /Font << /F1 3 0 R >> >> /Contents "
         << 5 + 2 * i << " 0 R " << page.extra << " >>";
    object(dict.str());
    object("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
           "\nendstream");
  }
  const std::size_t xref = static_cast<std::size_t>(pdf.tellp());
  pdf << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf << line;
  }
  pdf << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
      << xref << "\n%%EOF\n";
  return pdf.str();
}

// A page whose bitmap is filled with `tag`, so a fake recogniser can tell
// pages apart; with `drawable` false it gives no bitmap. Records every size
// it was asked to draw.
class FakePdfPage final : public PdfPage {
 public:
  struct Spec {
    PageSize mediaBox{50, 40};
    int rotation = 0;
    unsigned char tag = 0;
    bool drawable = true;
  };
  explicit FakePdfPage(Spec spec, std::vector<std::pair<int, int>>* drawn = nullptr)
      : spec_(spec), drawn_(drawn) {}

  PageSize mediaBox() const override { return spec_.mediaBox; }
  int rotation() const override { return spec_.rotation; }
  std::optional<Image> bitmap(int width, int height) const override {
    if (drawn_ != nullptr) drawn_->emplace_back(width, height);
    if (!spec_.drawable || width <= 0 || height <= 0) return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        spec_.tag);
    return image;
  }

 private:
  Spec spec_;
  std::vector<std::pair<int, int>>* drawn_;
};

// A drawable page of the default size filled with `tag`.
inline FakePdfPage::Spec taggedPage(unsigned char tag) {
  FakePdfPage::Spec spec;
  spec.tag = tag;
  return spec;
}

// A document of these pages; an absent entry is a page the document cannot
// give. Records every index asked for and every size drawn.
class FakePdfDocument final : public PdfDocument {
 public:
  explicit FakePdfDocument(std::vector<std::optional<FakePdfPage::Spec>> pages)
      : pages_(std::move(pages)) {}

  int64_t pageCount() const override { return static_cast<int64_t>(pages_.size()); }
  std::unique_ptr<PdfPage> pageAt(int64_t index) const override {
    asked.push_back(index);
    if (index < 0 || index >= pageCount() || !pages_[static_cast<std::size_t>(index)]) {
      return nullptr;
    }
    return std::make_unique<FakePdfPage>(*pages_[static_cast<std::size_t>(index)], &drawn);
  }

  mutable std::vector<int64_t> asked;
  mutable std::vector<std::pair<int, int>> drawn;

 private:
  std::vector<std::optional<FakePdfPage::Spec>> pages_;
};

// Answers from a script keyed by the image's tag (its first pixel) and the
// orientation; anything unscripted reads as the empty text. Records each call.
class FakeRecognizer final : public Recognizer {
 public:
  struct Call {
    unsigned char tag;
    Orientation orientation;
    bool operator==(const Call&) const = default;
  };

  void say(unsigned char tag, Orientation orientation, std::string text) {
    script_[{tag, orientation}] = std::move(text);
  }

  std::string recognize(const Image& image, Orientation orientation) override {
    const unsigned char tag = image.pixels.empty() ? 0 : image.pixels.front();
    calls.push_back({tag, orientation});
    const auto found = script_.find({tag, orientation});
    return found == script_.end() ? std::string() : found->second;
  }

  std::vector<Call> calls;

 private:
  std::map<std::pair<unsigned char, Orientation>, std::string> script_;
};

}  // namespace pagelens::testkit
