#pragma once

#include <string>
#include <vector>

namespace pagelens {

// One word as the engine read it, with its confidence from 0 to 100.
struct ReadWord {
  std::string text;  // UTF-8
  double confidence = 0;
};

// One line as the engine read it: its text as the engine spaced it, and its words.
struct ReadLine {
  std::string text;  // UTF-8, without a line feed at the end
  std::vector<ReadWord> words;
};

// The texts of the lines whose mean word confidence, each word weighted by its
// number of Unicode scalars other than spaces, is at least minConfidence, in
// the given order and joined by one "\n". A line without such a character in
// its words has nothing read in it and is dropped.
std::string confidentText(const std::vector<ReadLine>& lines, double minConfidence);

}  // namespace pagelens
