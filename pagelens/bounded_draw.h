#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "image.h"

namespace pagelens {

// How long one page may take to draw. The heaviest honest page we have met
// (a scanned map page of a 100-page thesis) draws in 1.6 s at 144 pixels an
// inch; this leaves room for a machine several times slower or busy with other
// work, while a page that hangs the renderer costs one such wait.
constexpr std::chrono::milliseconds kDrawDeadline{15000};

// Runs draw in a child process that shares, copy-on-write, everything the
// caller holds (an opened document included), and hands back its image of
// exactly width x height pixels. None when draw gives none or an image of
// another size, when the child dies, and when it has not finished within
// deadline; the child is then killed at once, so a renderer stuck in a loop
// neither keeps the caller waiting nor burns CPU behind later pages. Nothing
// draw changes in memory reaches the caller. POSIX only; call it from the
// thread that keeps running until it returns.
std::optional<Image> drawBounded(const std::function<std::optional<Image>()>& draw, int width,
                                 int height, std::chrono::milliseconds deadline);

}  // namespace pagelens
