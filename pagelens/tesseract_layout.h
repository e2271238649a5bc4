#pragma once

#include <vector>

#include "engine_line.h"
#include "tesseract_engine.h"

namespace pagelens {

// The lines of the engine's last read(), in the engine's reading order, with
// their words and character results; empty when it found none. Lines in which
// the engine read no character but white space, and lines it read with less
// confidence than the plain-text run keeps (isConfident), are left out.
std::vector<EngineLine> linesOfLastReading(TesseractEngine& engine);

}  // namespace pagelens
