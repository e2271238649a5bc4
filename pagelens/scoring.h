#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Pure decisions about pages: how much text a reading holds, which score wins,
// and which way a page's lines run.
namespace pagelens {

// The Unicode scalars of `text` that are neither white space nor line breaks
// (General Category Z*, U+0009..U+000D, U+0085), in order: what every measure
// of "how much text" in pagelens counts. `text` is UTF-8; each ill-formed
// sequence (a maximal subpart in the Unicode sense: the longest prefix of a
// well-formed sequence, or else a single byte) stands for one U+FFFD, which is
// not white space.
std::u32string countedScalars(std::string_view text);

// The number of scalars `countedScalars` gives for `text`.
int64_t count(std::string_view text);

// The 0-based position of the first largest value; 0 for an empty list.
std::size_t pick(std::span<const int64_t> values);

// The page angle for direction votes (0 rightward, 1 downward, 2 leftward,
// 3 upward): missing votes count as 0, votes past the fourth are ignored, ties
// go to the earlier position. One of 0, 270, 180, 90 for positions 0..3.
int64_t angleOf(std::span<const int64_t> votes);

}  // namespace pagelens
