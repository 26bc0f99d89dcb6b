// What the result's metadata code makes of blocks from outside, on blocks
// written here byte by byte: IFD 1's thumbnail replaced whatever else IFD 1
// holds (an entry of tag 0, which once made a new entry be freed while still
// in use, and the thumbnail marked as compression 0), IFD 0's dimensions
// made the result's, the tags a block loses named; and the scan that keeps
// an XMP packet past its limits away from Exempi, at each limit and one
// past it, with the markup that must not fool it.
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/frontend/picture/ExifTags.h"
#include "render/frontend/picture/ResultExif.h"
#include "render/frontend/picture/ResultXmp.h"
#include "render/frontend/picture/XmpBounds.h"

namespace {

using namespace frontend;

// A little-endian TIFF structure as an EXIF block holds it, written here
// rather than through libexif, so that it can hold what libexif would not
// write.
struct Field {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;  // at most four bytes: held in the entry
};
enum : uint16_t { SHORT = 3, LONG = 4 };

Field Short(uint16_t tag, uint16_t value) { return {tag, SHORT, 1, {uint8_t(value), uint8_t(value >> 8), 0, 0}}; }
Field Long(uint16_t tag, uint32_t value) {
    return {tag, LONG, 1, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

void Put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// "Exif\0\0", IFD 0 with `ifd0`, and IFD 1 with `ifd1` and, when `jpeg`
// is not empty, JPEGInterchangeFormat and its length pointing at it.
std::vector<uint8_t> Block(const std::vector<Field>& ifd0, std::vector<Field> ifd1, const std::vector<uint8_t>& jpeg) {
    const auto size = [](const std::vector<Field>& ifd) { return uint32_t(2 + 12 * ifd.size() + 4); };
    const uint32_t ifd0At = 8, ifd1At = ifd0At + size(ifd0);
    if (!jpeg.empty()) {
        const uint32_t jpegAt = ifd1At + size(ifd1) + 2 * 12;  // right after IFD 1 and the two entries
        ifd1.push_back(Long(0x0201, jpegAt));
        ifd1.push_back(Long(0x0202, uint32_t(jpeg.size())));
    }
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
    Put32(tiff, ifd0At);
    const auto write = [&](const std::vector<Field>& ifd, uint32_t next) {
        Put16(tiff, uint16_t(ifd.size()));
        for (const Field& f : ifd) {
            Put16(tiff, f.tag);
            Put16(tiff, f.type);
            Put32(tiff, f.count);
            tiff.insert(tiff.end(), f.value.begin(), f.value.end());
        }
        Put32(tiff, next);
    };
    write(ifd0, ifd1At);
    write(ifd1, 0);
    tiff.insert(tiff.end(), jpeg.begin(), jpeg.end());
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// Some bytes that begin and end as a JPEG does: libexif carries a
// thumbnail as bytes, and nothing here decodes it.
std::vector<uint8_t> Jpeg(uint8_t fill, size_t length) {
    std::vector<uint8_t> jpeg(length, fill);
    jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[length - 2] = 0xFF, jpeg[length - 1] = 0xD9;
    return jpeg;
}

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using Read = std::unique_ptr<ExifData, ExifDataRelease>;

// The block as libexif reads it, with every tag kept.
Read ReadBack(const std::vector<uint8_t>& block) {
    Read data(exif_data_new());
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), block.data(), unsigned(block.size()));
    return data;
}

// The one number an entry holds, or -1 when it is not there.
long NumberIn(const ExifData& data, ExifIfd ifd, ExifTag tag) {
    const ExifEntry* entry = exif_content_get_entry(data.ifd[ifd], tag);
    if (!entry || entry->components != 1) return -1;
    const ExifByteOrder order = exif_data_get_byte_order(const_cast<ExifData*>(&data));
    if (entry->format == EXIF_FORMAT_SHORT) return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG) return long(exif_get_long(entry->data, order));
    return -2;
}

TEST(ResultExif, ReplacesTheThumbnailWhateverIfd1Holds) {
    const std::vector<uint8_t> old = Jpeg(0x11, 300), fresh = Jpeg(0x22, 500);
    const std::vector<Field> ifd0 = {Short(0x0112, 6)};
    struct Case {
        const char* what;
        std::vector<Field> ifd1;
    } cases[] = {
        {"IFD 1 as cameras write it", {Short(0x0103, 6), Long(0x011A, 72)}},
        {"an entry of tag 0 and no compression", {Short(0x0000, 0)}},
        {"an entry of tag 0 before the compression", {Short(0x0000, 0), Short(0x0103, 1)}},
        {"the compression as a LONG", {Long(0x0103, 1)}},
        {"strips' tags left from another thumbnail", {Short(0x0103, 1), Long(0x0111, 8), Long(0x0100, 80)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> block = Block(ifd0, c.ifd1, old);
        const ExifThumbnail before = ThumbnailIn(block);
        EXPECT_TRUE(before.present);
        EXPECT_EQ(before.jpeg, old);
        const std::vector<uint8_t> result = ExifForResult(block, 40, 30, ThumbnailEdit::replace, fresh);
        ASSERT_FALSE(result.empty());
        const Read data = ReadBack(result);
        ASSERT_TRUE(data->data);
        EXPECT_EQ(std::vector<uint8_t>(data->data, data->data + data->size), fresh);
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_1, EXIF_TAG_COMPRESSION), 6);
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_1, EXIF_TAG_STRIP_OFFSETS), -1);
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_1, EXIF_TAG_IMAGE_WIDTH), -1);
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_0, EXIF_TAG_ORIENTATION), 6);  // libvips sets it when it writes
        EXPECT_EQ(ThumbnailIn(result).jpeg, fresh);

        const std::vector<uint8_t> none = ExifForResult(block, 40, 30, ThumbnailEdit::remove);
        const Read gone = ReadBack(none);
        EXPECT_FALSE(gone->data);
        EXPECT_EQ(gone->ifd[EXIF_IFD_1]->count, 0u);
        EXPECT_FALSE(ThumbnailIn(none).present);
        const std::vector<std::string> lost = ExifTagsMissing(block, none);
        EXPECT_NE(std::find(lost.begin(), lost.end(), "thumbnail"), lost.end());
    }
}

TEST(ResultExif, MakesIfd0sDimensionsTheResults) {
    struct Case {
        const char* what;
        std::vector<Field> ifd0;
        bool changed;
    } cases[] = {
        {"the largest LONG and 0", {Long(0x0100, 0xFFFFFFFF), Short(0x0101, 0)}, true},
        {"the stored, sideways dimensions", {Short(0x0100, 30), Short(0x0101, 40)}, true},
        {"the width alone", {Long(0x0100, 7), Short(0x0112, 1)}, true},
        {"in three components", {{0x0100, SHORT, 2, {9, 0, 9, 0}}, Short(0x0112, 1)}, true},
        {"the result's already", {Long(0x0100, 40), Long(0x0101, 30)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> block = Block(c.ifd0, {}, {});
        const std::vector<uint8_t> result = ExifForResult(block, 40, 30, ThumbnailEdit::keep);
        EXPECT_EQ(result != block, c.changed);
        const Read data = ReadBack(result);
        const bool hadLength = c.ifd0.size() > 1 && c.ifd0[1].tag == 0x0101;
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH), 40);
        EXPECT_EQ(NumberIn(*data, EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH), hadLength ? 30 : -1);
    }
    // A block without them, or without a thumbnail, keeps its bytes.
    const std::vector<uint8_t> plain = Block({Short(0x0112, 3)}, {}, {});
    EXPECT_EQ(ExifForResult(plain, 40, 30, ThumbnailEdit::keep), plain);
    EXPECT_TRUE(ExifForResult({1, 2, 3}, 40, 30, ThumbnailEdit::keep).empty());
}

TEST(ResultExif, NamesTheTagsABlockLost) {
    const std::vector<uint8_t> before = Block({Short(0x0112, 1), Short(0x0128, 2)}, {}, {});
    const std::vector<uint8_t> same = Block({Short(0x0112, 6), Short(0x0128, 2)}, {}, {});
    const std::vector<uint8_t> fewer = Block({Short(0x0128, 2)}, {}, {});
    EXPECT_TRUE(ExifTagsMissing(before, same).empty());
    EXPECT_EQ(ExifTagsMissing(before, fewer), std::vector<std::string>{"Orientation"});
    EXPECT_EQ(ExifTagsMissing(before, {}).size(), 2u);
}

// A packet of `inside` in the wrapper XMP has.
std::string Packet(const std::string& inside) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:e=\"http://example.org/e/\">" +
           inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}
// The wrapper itself: three elements deep, with seven properties (its three
// elements and four attributes, the namespaces among them), two of them
// attributes of the description.
constexpr int wrapperDepth = 3;
constexpr size_t wrapperProperties = 7, descriptionAttributes = 2;
std::string Nested(int depth, const std::string& open = "<e:a rdf:parseType=\"Resource\">") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += "</e:a>";
    return text;
}
std::string Siblings(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "<e:p" + std::to_string(i) + ">v</e:p" + std::to_string(i) + ">";
    return text;
}

std::string PastLimits(const std::string& packet, const XmpLimits& limits = xmpLimits) {
    return XmpPastLimits(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), limits);
}

TEST(XmpBounds, KeepsEachLimitExactly) {
    const XmpLimits l = xmpLimits;
    const int depth = l.depth - wrapperDepth;
    struct Case {
        const char* what;
        std::string packet;
        XmpLimits limits;
        std::string past;  // what the refusal says, "" when within
    } cases[] = {
        {"nested to the limit", Packet(Nested(depth)), l, ""},
        {"nested one deeper", Packet(Nested(depth + 1)), l, "nested more than 64 deep"},
        {"nested in empty elements, which close themselves", Packet(Nested(depth + 100, "<e:a/>")), l, ""},
        {"'/>' in a quoted value closes nothing", Packet(Nested(depth + 1, "<e:a e:v=\"/>\">")), l,
         "nested more than 64 deep"},
        {"nor does '>' in single quotes", Packet(Nested(depth + 1, "<e:a e:v='>/'>")), l, "nested more than 64 deep"},
        {"markup in a comment is no markup", Packet("<!--" + Nested(depth + 1) + "-->"), l, ""},
        {"nor in CDATA", Packet("<e:t><![CDATA[" + Nested(depth + 1) + "]]></e:t>"), l, ""},
        {"a document type", "<!DOCTYPE x [<!ENTITY a \"<e:a>\">]>" + Packet(""), l,
         "with a document type declaration"},
        {"siblings to the limit", Packet(Siblings(l.siblings - descriptionAttributes)), l, ""},
        {"one sibling more", Packet(Siblings(l.siblings - descriptionAttributes + 1)), l,
         "with more than 1000 properties in one element"},
        {"properties to the limit", Packet(Siblings(500)), {l.bytes, l.depth, 500 + wrapperProperties, l.siblings}, ""},
        {"one property more", Packet(Siblings(501)), {l.bytes, l.depth, 500 + wrapperProperties, l.siblings},
         "with more than 507 properties"},
        {"bytes to the limit", Packet(""), {Packet("").size(), l.depth, l.properties, l.siblings}, ""},
        {"a byte more", Packet(""), {Packet("").size() - 1, l.depth, l.properties, l.siblings}, "larger than " + std::to_string(Packet("").size() - 1) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PastLimits(c.packet, c.limits), c.past);
    }
}

TEST(ResultXmp, APacketPastTheLimitsNeverReachesExempi) {
    // 200,000 levels overflowed Exempi's parser's stack; here they are
    // refused in one pass. Naming the orientation, it cannot be carried as
    // it is.
    const std::string orientation = "<e:o tiff:Orientation=\"6\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"/>";
    std::string note;
    for (const int depth : {20000, 200000}) {
        const std::string deep = Packet(orientation + Nested(depth));
        EXPECT_TRUE(XmpForResult({deep.begin(), deep.end()}, 40, 30, note).empty());
        EXPECT_EQ(note, std::string("its XMP packet left out: it is ") +
                            (depth == 20000 ? "nested more than 64 deep" : "larger than 1048576 bytes") +
                            ", past what is read to make it true of the result");
    }
    // Naming nothing of the pixels, it is carried unchanged.
    const std::string wide = Packet(Siblings(5000));
    EXPECT_EQ(XmpForResult({wide.begin(), wide.end()}, 40, 30, note), std::vector<uint8_t>(wide.begin(), wide.end()));
    EXPECT_EQ(note, "");
}

TEST(ResultXmp, APacketExempiCannotReadIsLeftOutWhereItNamesThePixels) {
    // An element left open: not XML.
    const std::string tiff = "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";
    struct Case {
        const char* what;
        std::string packet;
        bool carried;
    } cases[] = {
        {"naming the orientation", Packet("<e:o " + tiff + " tiff:Orientation=\"6\">"), false},
        {"naming nothing of the pixels", Packet("<e:title>rain"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string note;
        const std::vector<uint8_t> in(c.packet.begin(), c.packet.end());
        EXPECT_EQ(XmpForResult(in, 40, 30, note), c.carried ? in : std::vector<uint8_t>());
        EXPECT_EQ(note, c.carried ? "" : "its XMP packet left out: Exempi cannot read it, so it cannot be made true of the result");
    }
}

TEST(ResultXmp, MakesWhatDescribesThePixelsTrue) {
    const std::string tiff = "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";
    struct Case {
        const char* what;
        std::string packet;
        bool changed;
    } cases[] = {
        {"an orientation of 6", Packet("<tiff:Orientation " + tiff + ">6</tiff:Orientation>"), true},
        {"an orientation that is an array",
         Packet("<tiff:Orientation " + tiff + "><rdf:Seq><rdf:li>6</rdf:li></rdf:Seq></tiff:Orientation>"), true},
        {"nothing of the pixels", Packet("<e:title>rain</e:title>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string note;
        const std::vector<uint8_t> in(c.packet.begin(), c.packet.end());
        const std::vector<uint8_t> out = XmpForResult(in, 40, 30, note);
        EXPECT_EQ(out != in, c.changed);
        const std::string text(out.begin(), out.end());
        if (c.changed) {
            EXPECT_NE(text.find("<tiff:Orientation>1</tiff:Orientation>"), std::string::npos) << text;
            EXPECT_EQ(text.find(">6<"), std::string::npos) << text;
        }
    }
}

TEST(ResultXmp, IsNothingPastANul) {
    // A packet that Exempi cannot read as a whole, whose text before a NUL
    // is a packet of its own: a PNG's text chunk would carry that part
    // alone, orientation 6 and all, so every result carries that part, made
    // true of the result.
    const std::string tiff = "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";
    const std::string first = Packet("<tiff:Orientation " + tiff + ">6</tiff:Orientation>");
    std::vector<uint8_t> in(first.begin(), first.end());
    in.insert(in.end(), {0, 0, '<', 'x', 0});
    std::string note;
    const std::vector<uint8_t> out = XmpForResult(in, 40, 30, note);
    const std::string text(out.begin(), out.end());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(text.find("<tiff:Orientation>1</tiff:Orientation>"), std::string::npos) << text;
    // Only NULs after it: its bytes as they were.
    std::vector<uint8_t> padded(first.begin(), first.end());
    const std::string plain = Packet("<e:title>rain</e:title>");
    padded.assign(plain.begin(), plain.end());
    padded.resize(padded.size() + 8, 0);
    EXPECT_EQ(XmpForResult(padded, 40, 30, note), padded);
}

}  // namespace
