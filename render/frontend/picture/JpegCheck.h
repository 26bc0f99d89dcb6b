#pragma once
// A JPEG's entropy-coded data read through libjpeg itself, to its end.
// Where that data is damaged or ends early, libjpeg warns and goes on with
// samples it makes up; libvips passes its warnings on only as text in its
// one error buffer, whoever's they are, fails none of them at any fail_on
// level, and stops reading after the last row, before the warning of data
// left over (damaged data that decoded to too few bits). Read here, each
// warning has its code.
#include <cstddef>
#include <cstdint>
#include <string>

namespace frontend {

struct JpegVerdict {
    enum Kind {
        whole,       // every sample of every component decodes as stored
        endMissing,  // the same, in a file that ends without its end marker (EOI)
        truncated,   // the file ends before the picture does
        damaged,     // part of the picture cannot be decoded as stored
    } kind = whole;
    std::string words;  // libjpeg's own, for truncated and damaged
};

// The verdict on the JPEG file `bytes`. It costs about half a decode, and
// holds only a few rows, but for a progressive JPEG, whose coefficients
// libjpeg holds whole (as when libvips decodes it).
JpegVerdict CheckJpeg(const uint8_t* bytes, size_t size);

}  // namespace frontend
