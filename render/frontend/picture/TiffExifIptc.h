#pragma once
// libvips (8.14) writes no EXIF block into a TIFF, and pads an IPTC record
// there with bytes readers take for a broken tag: a TIFF result gets both
// through Exiv2 instead, into the finished file. (Exiv2 is not asked for a
// PNG's: it would write the EXIF block a second time, as text, and no
// IPTC. WebP holds no IPTC.)
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// Adds to the complete TIFF open (read and write) as `fd` the tags of the
// EXIF block `exif` (as libvips keeps it: a JPEG's APP1 body) and the IPTC
// record `iptc` (a Photoshop resource block, as libvips keeps it, or the
// record itself). The TIFF's own tags stand: they describe its pixels
// (size, layout, orientation, resolution); so do the tags that describe
// only JPEG-compressed data, and the thumbnail (IFD 1), which in a TIFF
// would be a page of its own, which are left out. Its XMP packet keeps its
// bytes. Nor do the input's tags of IFD 0 that describe how a TIFF holds
// its pixels, nor a tag of another type than its own. Blocks Exiv2 cannot
// read are left out, the file as it was, and `notes` says so. False with
// `problem` in plain words when the file cannot be read or written.
bool AddExifAndIptcToTiff(int fd, const std::vector<uint8_t>& exif, const std::vector<uint8_t>& iptc,
                          std::string& notes, std::string& problem);

}  // namespace frontend
