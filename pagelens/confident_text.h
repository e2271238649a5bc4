#pragma once

#include <string>
#include <vector>

#include "engine_line.h"

namespace pagelens {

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
// characters as count() in scoring.h counts them, is at least minConfidence.
// False when the words hold no such character: nothing was read there, so a
// line whose words are nothing but white space is never confident.
bool isConfident(const std::vector<EngineWord>& words, double minConfidence);

// The lines whose words are confident by isConfident, in the given order.
std::vector<EngineLine> confidentLines(std::vector<EngineLine> lines, double minConfidence);

// The texts of the lines whose words are confident by isConfident, in the
// given order and joined by one "\n".
std::string confidentText(const std::vector<EngineLine>& lines, double minConfidence);

}  // namespace pagelens
