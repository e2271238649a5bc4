#include "bounded_draw.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace pagelens {

namespace {

constexpr char kDrawn = 'D';

// Owns a shared anonymous mapping: pages written by the child are the parent's
// pages too, so the pixels come back without a copy through a pipe.
class SharedBytes {
 public:
  explicit SharedBytes(size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  }
  ~SharedBytes() {
    if (data_) ::munmap(data_, size_);
  }
  SharedBytes(const SharedBytes&) = delete;
  SharedBytes& operator=(const SharedBytes&) = delete;
  unsigned char* data() const { return data_; }

 private:
  size_t size_;
  unsigned char* data_;
};

[[noreturn]] void drawInChild(const std::function<std::optional<Image>()>& draw, int width,
                              int height, unsigned char* shared, int done, pid_t parent) {
  // Should the caller be killed while we draw, we go with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  std::optional<Image> image;
  try {
    image = draw();
  } catch (...) {
    ::_exit(1);
  }
  if (!image || image->width != width || image->height != height || !image->isWhole()) ::_exit(1);
  std::memcpy(shared, image->pixels.data(), image->pixels.size());
  while (::write(done, &kDrawn, 1) < 0 && errno == EINTR) {
  }
  // No exit handlers and no stdio flushing: they belong to the caller.
  ::_exit(0);
}

// True when the child reported a finished image before the deadline.
bool awaitDrawn(int done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{done, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c = 0;
    ssize_t n;
    while ((n = ::read(done, &c, 1)) < 0 && errno == EINTR) {
    }
    // End of file without the byte: the child gave up or died.
    return n == 1 && c == kDrawn;
  }
}

}  // namespace

std::optional<Image> drawBounded(const std::function<std::optional<Image>()>& draw, int width,
                                 int height, std::chrono::milliseconds deadline) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  SharedBytes shared(size);
  if (!shared.data()) return std::nullopt;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    drawInChild(draw, width, height, shared.data(), pipeFds[1], parent);
  }
  ::close(pipeFds[1]);
  const bool drawn = awaitDrawn(pipeFds[0], deadline);
  ::close(pipeFds[0]);
  if (!drawn) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!drawn) return std::nullopt;
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(shared.data(), shared.data() + size);
  return image;
}

}  // namespace pagelens
