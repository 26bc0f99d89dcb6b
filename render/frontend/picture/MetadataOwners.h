#pragma once
// Every libexif and Exempi object the front end makes is held by one of
// these owners, which give it back to the library that made it, the way
// that library says, once and only once: a block's edits cannot outlive
// the block, nor free what the library still holds.
#include <exempi/xmp.h>
#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>

#include <memory>
#include <type_traits>

namespace frontend {

struct ExifMemRelease {
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};
struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifEntryRelease {
    void operator()(ExifEntry* entry) const { exif_entry_unref(entry); }
};
struct XmpRelease {
    void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
struct XmpStringRelease {
    void operator()(XmpStringPtr text) const { xmp_string_free(text); }
};

using ExifMemOwner = std::unique_ptr<ExifMem, ExifMemRelease>;
using ExifDataOwner = std::unique_ptr<ExifData, ExifDataRelease>;
// One reference to an entry: an IFD that takes the entry holds one of its own.
using ExifEntryOwner = std::unique_ptr<ExifEntry, ExifEntryRelease>;
using XmpOwner = std::unique_ptr<std::remove_pointer<XmpPtr>::type, XmpRelease>;
using XmpStringOwner = std::unique_ptr<std::remove_pointer<XmpStringPtr>::type, XmpStringRelease>;

// Bytes that libexif allocated through `mem` (a saved block, a thumbnail),
// given back through it.
class ExifBytes {
public:
    explicit ExifBytes(ExifMem* mem) : mem_(mem) { exif_mem_ref(mem_); }
    ~ExifBytes() {
        exif_mem_free(mem_, bytes_);
        exif_mem_unref(mem_);
    }
    ExifBytes(const ExifBytes&) = delete;
    ExifBytes& operator=(const ExifBytes&) = delete;
    unsigned char** Place() { return &bytes_; }
    const unsigned char* Bytes() const { return bytes_; }

private:
    ExifMem* mem_;
    unsigned char* bytes_ = nullptr;
};

}  // namespace frontend
