/*
 * Picks a picture's pattern, its own index when patternEach is set, and words the refusal of -o
 * for several inputs.
 */
#include "render/frontend/command/CommandLine.h"

namespace frontend {

uint32_t PatternOf(const CommandLine& line, int index) {
    return line.patternEach ? static_cast<uint32_t>(index) : line.pattern;
}

std::string OneResultOnly(size_t inputs) {
    return "-o names the result of one input; for " + std::to_string(inputs) + " inputs give --out-dir DIR";
}

}  // namespace frontend
