#pragma once
// A PNG's text chunks (Author, Copyright, Description, Creation Time...),
// carried into a PNG result. libvips reads them, but writes them back into
// zTXt chunks that take UTF-8 for Latin-1 and cut a keyword at its first
// space; they are written here instead, each as PNG has it: tEXt when the
// text is Latin-1, iTXt (UTF-8) otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include <vips/vips8>

namespace frontend {

struct PngText {
    std::string keyword, text;  // UTF-8, as libvips gives them
};

// The text chunks libvips read from `image`, in their order in the file.
std::vector<PngText> PngTextOf(const vips::VImage& image);

// `texts` as whole PNG chunks, ready to go into a PNG stream; a keyword PNG
// cannot hold (empty, longer than 79 Latin-1 characters) is left out.
std::vector<uint8_t> PngTextChunks(const std::vector<PngText>& texts);

// "Author, Copyright": the keywords, for a line that says they were left out.
std::string KeywordsOf(const std::vector<PngText>& texts);

}  // namespace frontend
