#pragma once
// The words a picture that cannot be decoded fails with, and the note of
// one that lacks only its end: one wording for a file, whether it comes
// alone or in a batch, and whichever way its decoder gave up.
#include <string>

#include "render/frontend/picture/FileEnds.h"

namespace frontend {

// "is truncated: the file ends before the picture does (WORDS)".
std::string TruncatedCause(const std::string& decoderWords);
// "is damaged: part of its pixels cannot be decoded (WORDS)".
std::string DamagedCause(const std::string& decoderWords);

// A decode that failed with the decoder's `words` (empty when it gave
// none), in a file that ends as `end` says: truncated when its end is
// missing (or, in a format whose end is unknown, when the decoder says it
// ran out of data), damaged otherwise.
std::string DecodeCause(const std::string& decoderWords, Completeness end);

// A header that could not be read, in libvips' words: the cause first.
std::string HeaderCause(const std::string& vipsMessage, Completeness end);

// The note for a picture decoded whole from a file that lacks its end mark
// (`loader` as libvips names it, e.g. "pngload").
std::string EndMissingNote(const std::string& loader);

// The first line of a library's message, without trailing blanks.
std::string FirstLine(std::string text);

}  // namespace frontend
