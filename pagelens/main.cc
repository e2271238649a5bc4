// pagelens: the text of a PDF by optical character recognition.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "jobs.h"
#include "layout_run.h"
#include "messages.h"
#include "options.h"
#include "pdf_document.h"
#include "recognizer.h"
#include "text_run.h"
#include "worker_pool.h"

namespace {

using namespace pagelens;

// The host reads each message as one piece, so it goes out in a single write
// (repeated only if the kernel takes part of it).
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void finish(int fd, std::string_view bytes, int status) {
  writeAll(fd, bytes);
  std::exit(status);
}

// Without an engine every page reads as nothing, and the run still ends
// normally with its empty entries.
class NoRecognizer final : public Recognizer {
 public:
  std::string recognize(const Image&, Orientation) override { return {}; }
};

class NoLayoutReader final : public LayoutReader {
 public:
  Layout readLayout(const Image&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Settings settings = parseArguments(arguments);
  const Decision decision = decide(settings);
  switch (decision.action) {
    case Action::usage:
      finish(STDERR_FILENO, kUsageMessage, kStatusUsage);
    case Action::angleCheck:
    case Action::pickCheck:
      finish(STDOUT_FILENO, decision.output, kStatusOk);
    case Action::run:
      break;
  }

  const std::unique_ptr<PdfDocument> document = openPdf(settings.path);
  if (!document) finish(STDERR_FILENO, kCannotOpenMessage, kStatusCannotOpen);
  const int64_t jobs = jobsAsked(availableCpus(), std::getenv(kJobsVariable));

  if (settings.layout) {
    const std::unique_ptr<LayoutReader> engine = makeLayoutReader();
    NoLayoutReader none;
    runLayout(*document, settings.maxPages, settings.boxes, engine ? *engine : none, std::cout,
              jobs, kTaskDeadline);
    std::cout.flush();
    std::exit(kStatusOk);
  }
  const std::unique_ptr<Recognizer> engine = makeRecognizer();
  NoRecognizer none;
  finish(STDOUT_FILENO,
         runText(*document, settings.only, settings.maxPages, engine ? *engine : none, jobs,
                 kTaskDeadline),
         kStatusOk);
}
