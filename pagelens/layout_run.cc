#include "layout_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "jobs.h"
#include "messages.h"
#include "render.h"
#include "scheduler.h"
#include "scoring.h"
#include "worker_pool.h"

namespace pagelens {
namespace {

// The host's reader expects the solidus escaped inside strings. JSON has no
// solidus outside strings, and none of the escapes the writer makes
// (\", \\, \b, \f, \n, \r, \t, \uXXXX) holds one, so every solidus in the
// writer's output is a character of some string and "\/" stands for it.
std::string withEscapedSolidus(const std::string& json) {
  std::string out;
  out.reserve(json.size() + static_cast<std::size_t>(std::count(json.begin(), json.end(), '/')));
  for (const char c : json) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

std::string serialised(const Layout& layout, bool boxes) {
  nlohmann::json record = nlohmann::json::object();
  record[std::string(kAngleKey)] = angleOf(layout.votes);
  record[std::string(kTextKey)] = layout.text;
  if (boxes) {
    nlohmann::json lines = nlohmann::json::array();
    for (const LineEntry& line : layout.lines)
      lines.push_back({line.text, line.left, line.top, line.right, line.bottom});
    record[std::string(kLinesKey)] = std::move(lines);
  }
  // Text that is not UTF-8 has its bad bytes replaced by U+FFFD rather than
  // losing the record; doubles are written in the shortest form that reads
  // back to the same value.
  return withEscapedSolidus(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string recordOf(const Layout& layout, bool boxes) {
  try {
    return serialised(layout, boxes);
  } catch (const std::exception&) {
    // Only running out of memory gets here; the page still gets its line.
    return std::string(kFallbackRecord);
  }
}

// A task's page record; the fallback record when the page cannot be had or
// rendered.
Work recordsOf(const PdfDocument& document, bool boxes, LayoutReader& reader) {
  return [&document, boxes, &reader](const Task& task) {
    const std::unique_ptr<PdfPage> page = document.pageAt(task.page);
    const std::optional<Image> image = page ? render(*page) : std::nullopt;
    if (!image) return Reading{false, std::string(kFallbackRecord)};
    return Reading{true, recordOf(reader.readLayout(*image), boxes)};
  };
}

int64_t pagesOf(const PdfDocument& document, int64_t maxPages) {
  return std::max<int64_t>(0, std::min(maxPages, document.pageCount()));
}

}  // namespace

void runLayout(const PdfDocument& document, int64_t maxPages, bool boxes, LayoutReader& reader,
               std::ostream& out) {
  LayoutSchedule schedule(pagesOf(document, maxPages), out);
  runInProcess(schedule, recordsOf(document, boxes, reader));
}

void runLayout(const PdfDocument& document, int64_t maxPages, bool boxes, LayoutReader& reader,
               std::ostream& out, int64_t jobs, std::chrono::milliseconds deadline) {
  const int64_t pages = pagesOf(document, maxPages);
  LayoutSchedule schedule(pages, out);
  runInWorkers(schedule, recordsOf(document, boxes, reader), jobsFor(jobs, pages), deadline);
}

}  // namespace pagelens
