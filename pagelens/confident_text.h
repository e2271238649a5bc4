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

// Lines read with a character-weighted mean word confidence below this are
// garbage. Measured on the first pages of thirty real PDFs and on our own pages
// read in all four orientations: right readings put nearly all their text in
// lines of 80 and more, and what fell between 65 and 70 was itself half
// garbled; wrong readings stay below 55 with the odd line up to 64 (one of 78
// characters) or, on tables and forms, up to 80 (at most 20 characters left
// then). At 70 no wrong reading keeps the 40 characters that would stop the
// other orientations from being tried. Read once with orientation detection,
// right lines on our pages turned each of the four ways scored 86 and more,
// and the garbage that outvoted the one real line of pages the engine could
// not read 8 to 67.
inline constexpr double kMinLineConfidence = 70;

// Whether the mean confidence of `words`, each weighted by its number of
// Unicode scalars other than spaces, is at least minConfidence. False when the
// words hold no such character: nothing was read there.
bool isConfident(const std::vector<ReadWord>& words, double minConfidence);

// The texts of the lines whose words are confident by isConfident, in the
// given order and joined by one "\n".
std::string confidentText(const std::vector<ReadLine>& lines, double minConfidence);

}  // namespace pagelens
