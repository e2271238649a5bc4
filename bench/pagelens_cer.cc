// pagelens_cer READ TRUTH: the character error rate of the recognised text in
// the file READ against the text drawn on the page, in the file TRUTH, with
// four decimals and a line feed. It is the measure pagelens's tests hold the
// engine to, so the benchmarks and the tests judge a reading alike.
//
// Status 0 with the figure, 2 with a message when a file cannot be read or
// the arguments are not two paths.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "character_error_rate.h"

namespace {

// The whole file, or none with errno set; a directory is no file to read.
std::optional<std::string> readWhole(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (!failed) return bytes;
  errno = error;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pagelens_cer READ TRUTH\n", stderr);
    return 2;
  }
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    std::optional<std::string> text = readWhole(argv[i + 1]);
    if (!text) {
      std::fprintf(stderr, "pagelens_cer: %s: cannot read: %s\n", argv[i + 1],
                   std::strerror(errno));
      return 2;
    }
    texts[i] = std::move(*text);
  }
  std::printf("%.4f\n", pagelens::testkit::characterErrorRate(texts[0], texts[1]));
  return 0;
}
