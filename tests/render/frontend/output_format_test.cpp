// The table of output formats against what reads it and what libvips does:
// the manual's list is the table, each extension chooses one format in any
// case, a default output's extension follows the input or its loader, and
// each row's saver writes a file that the row's loader reads back, with
// the alpha plane and the metadata the row says the saver writes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vips/vips8>

#include "render/frontend/picture/OutputFormat.h"

namespace {

using frontend::OutputFormat;
using frontend::OutputFormats;
using vips::VImage;

// Starts libvips once, before the first test, since the tests that build, save and load images
// need it running. The tests read the table through OutputFormats(): one rebuilds the manual's
// list from it, others check the naming functions against its rows, and the last saves a small
// picture through each row and loads the bytes back. A fatal failure here makes gtest skip the
// tests.
class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(VIPS_INIT("output_format_test"), 0); }
};
// The variable exists for its initialiser, which registers the environment during static
// initialisation, before the tests run. gtest takes ownership of the object, so it must not be
// deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

std::string Joined(const std::vector<std::string>& items, const std::string& between, const char* quote) {
    std::string text;
    // The separator goes in front of an item once text holds something, so none trails: ".tif" and
    // ".tiff" with ", " and a backtick become two quoted names with one comma between them. An
    // empty list gives an empty string.
    for (const std::string& item : items) text += (text.empty() ? "" : between) + quote + item + quote;
    return text;
}

// The manual's list as the table makes it.
std::string ManualList() {
    std::string text = "| format | extensions | alpha | `--quality Q` (" + std::to_string(frontend::leastQuality) +
                       " to " + std::to_string(frontend::mostQuality) + ", " +
                       std::to_string(frontend::defaultQuality) +
                       " when not given) | `--lossless` | carries the input's |\n|---|---|---|---|---|---|\n";
    for (const OutputFormat& f : OutputFormats()) {
        std::vector<std::string> carried;
        if (f.carries.icc) carried.push_back("ICC profile");
        if (f.carries.exif) carried.push_back("EXIF");
        if (f.carries.xmp) carried.push_back("XMP");
        if (f.carries.iptc) carried.push_back("IPTC");
        if (f.carries.pngText) carried.push_back("PNG text");
        // f.how is dereferenced, so a row with nothing to add needs an empty string there, not
        // null. The quality column says "when lossy" for a row with both quality and lossless,
        // "yes" for quality alone and "no" otherwise.
        text += "| " + std::string(f.name) + (*f.how ? std::string(" (") + f.how + ")" : "") + " | " +
                Joined(f.extensions, ", ", "`") + " | " + (f.alpha ? "kept" : "flattened onto white") + " | " +
                (f.quality ? f.lossless ? "when lossy" : "yes" : "no") + " | " + (f.lossless ? "yes" : "no") + " | " +
                Joined(carried, ", ", "") + " |\n";
    }
    return text;
}

TEST(OutputFormat, TheManualsListIsTheTable) {
    std::ifstream file(OMBREL_SOURCE_DIR "/docs/render-command.md");
    std::stringstream manual;
    manual << file.rdbuf();
    const std::string text = manual.str();
    const std::string begin =
        "<!-- output formats: render/frontend/picture/OutputFormat.cpp, checked by output_format_test -->\n\n";
    // The leading newline belongs to the marker: the table's last row ends with its own newline,
    // which is compared, so the manual needs a blank line between that row and this marker.
    const std::string end = "\n<!-- end of output formats -->";
    const auto from = text.find(begin);
    const auto to = text.find(end);
    // A manual that could not be opened leaves text empty and stops the test here. Both markers
    // must be found before substr, whose offsets would otherwise be computed from npos.
    ASSERT_NE(from, std::string::npos) << "docs/render-command.md lacks: " << begin;
    ASSERT_NE(to, std::string::npos) << "docs/render-command.md lacks: " << end;
    EXPECT_EQ(text.substr(from + begin.size(), to - from - begin.size()), ManualList())
        << "docs/render-command.md's list of output formats should read, from the table:\n"
        << ManualList();
}

TEST(OutputFormat, EachExtensionChoosesOneFormatInAnyCase) {
    std::set<std::string> seen;
    for (const OutputFormat& f : OutputFormats())
        for (const std::string& e : f.extensions) {
            EXPECT_TRUE(seen.insert(e).second) << e << " is in two rows";
            EXPECT_EQ(e[0], '.') << e;
            std::string upper = e;
            // toupper is undefined for negative values other than EOF, hence the cast through
            // unsigned char.
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& path : {"out/a" + e, "a" + upper, "x.y/b" + e}) {
                const OutputFormat* format = nullptr;
                ASSERT_TRUE(frontend::FormatOfName(path, format)) << path;
                // Compares addresses, not contents: FormatOfName must point into the same table
                // that OutputFormats() gives, not at a copy of a row.
                EXPECT_EQ(format, &f) << path;
            }
        }
    // The last extension of the last path component decides: "a.png.webp" is WebP, and the dot in
    // "dir.png/a" does not count. A name that is nothing but an extension, such as ".png", has no
    // format.
    struct Case {
        const char* path;
        const char* format;  // null: none
    } cases[] = {
        {"a.png", "PNG"},   {"a.JpEg", "JPEG"}, {"dir.png/a.tif", "TIFF"}, {"a.png.webp", "WebP"},
        {".png", nullptr},  {"dir/.jpg", nullptr}, {"a", nullptr},        {"a.gif", nullptr},
        {"dir.png/a", nullptr}, {"a.png ", nullptr}, {"a.", nullptr},
    };
    for (const Case& c : cases) {
        const OutputFormat* format = nullptr;
        EXPECT_EQ(frontend::FormatOfName(c.path, format), c.format != nullptr) << c.path;
        if (c.format && format) EXPECT_STREQ(format->name, c.format) << c.path;
    }
    // These texts are spelled out rather than built from the table, so a new row, a new extension
    // or another order must be entered here as well.
    EXPECT_EQ(frontend::WritableExtensions(), ".png, .jpg, .jpeg, .jpe, .jfif, .tif, .tiff and .webp");
    EXPECT_EQ(frontend::ExtensionsByFormat(), ".png, .jpg/.jpeg/.jpe/.jfif, .tif/.tiff and .webp");
    EXPECT_EQ(frontend::QualityFormats(), "JPEG and lossy WebP");
    EXPECT_EQ(frontend::LosslessFormats(), "WebP");
    for (const OutputFormat& f : OutputFormats()) {
        EXPECT_EQ(frontend::TakesQuality(f, false), f.quality) << f.name;
        // With lossless asked for, a format that offers it no longer takes a quality, as WebP; one
        // without a lossless mode still does, as JPEG.
        EXPECT_EQ(frontend::TakesQuality(f, true), f.quality && !f.lossless) << f.name;
    }
}

TEST(OutputFormat, ADefaultOutputKeepsAWritableExtensionElseFollowsTheLoader) {
    // A kept extension keeps its case, as ".JPEG" does. In "a.jpg.gif" the last extension is not
    // writable, so the loader decides, and gifload, having no row to write with, falls back to
    // ".png", as an empty loader does.
    struct Case {
        const char* input;
        const char* loader;
        const char* extension;
    } cases[] = {
        {"a.JPEG", "jpegload", ".JPEG"},     {"a.tiff", "tiffload", ".tiff"}, {"a.png", "", ".png"},
        {"photo", "jpegload", ".jpg"},       {"scan.dat", "tiffload", ".tif"}, {"a.bin", "webpload", ".webp"},
        {"a.gif", "gifload", ".png"},        {"a.pgm", "ppmload", ".png"},    {"a.heic", "heifload", ".png"},
        {"a.jpg.gif", "gifload", ".png"},    {"fifo", "", ".png"},
    };
    for (const Case& c : cases) EXPECT_EQ(frontend::DefaultExtension(c.input, c.loader), c.extension) << c.input;
}

// A valid EXIF block holding one IFD with no entries; ICC, XMP and IPTC
// blobs that libvips' savers take.
const std::string exif("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
// Built without a length because it holds no NUL byte; the EXIF and IPTC blocks do, and would be
// cut at the first one without theirs.
const std::string xmp =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta><?xpacket end='w'?>";
// As JPEG's APP13 holds it: a Photoshop resource 0x0404 (no name, 7 bytes,
// padded to even) with one IPTC dataset, the record's version.
const std::string iptc("Photoshop 3.0\0" "8BIM\x04\x04\0\0" "\0\0\0\x07" "\x1c\x02\x00\x00\x02\x00\x04\0", 34);

void SetBlob(VImage& image, const char* name, const void* data, size_t size) {
    // libvips takes its own copy of the bytes, so the caller's buffer need not outlive the image.
    vips_image_set_blob_copy(image.get_image(), name, data, size);
}

bool Has(const VImage& image, const char* name) { return image.get_typeof(name) != 0; }

TEST(OutputFormat, EachSaverWritesWhatItsRowSays) {
    // Adding a constant turns the pixels into floats, so the next line casts back to 8 bits.
    // Tagging the four bands as sRGB there makes the fourth count as alpha.
    VImage image = VImage::black(8, 6, VImage::option()->set("bands", 4)).cast(VIPS_FORMAT_UCHAR) + 7;
    image = image.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    VipsBlob* profile = nullptr;
    ASSERT_EQ(vips_profile_load("srgb", &profile, nullptr), 0);
    size_t profileBytes = 0;
    // Points into the blob without copying, so profile is released only after the loop.
    const void* profileData = vips_blob_get(profile, &profileBytes);
    for (const OutputFormat& f : OutputFormats()) {
        SCOPED_TRACE(f.name);
        VImage written = f.alpha ? image.copy() : image.flatten().cast(VIPS_FORMAT_UCHAR);
        // Attaches just the blocks the row claims to save, so the equality checks below also catch
        // an ICC profile or XMP that turns up unclaimed.
        if (f.saved.icc) SetBlob(written, VIPS_META_ICC_NAME, profileData, profileBytes);
        if (f.saved.exif) SetBlob(written, VIPS_META_EXIF_NAME, exif.data(), exif.size());
        if (f.saved.xmp) SetBlob(written, VIPS_META_XMP_NAME, xmp.data(), xmp.size());
        if (f.saved.iptc) SetBlob(written, VIPS_META_IPTC_NAME, iptc.data(), iptc.size());
        vips::VTarget target = vips::VTarget::new_to_memory();
        f.save(written, target, 75, false);
        VipsBlob* bytes = nullptr;
        g_object_get(target.get_target(), "blob", &bytes, nullptr);
        size_t size = 0;
        const void* data = vips_blob_get(bytes, &size);
        // libvips picks the loader from the bytes themselves, so the check on its name tests what
        // was really written. The buffer is not copied and must stay valid while back is read.
        const VImage back = VImage::new_from_buffer(data, size, "");
        const std::string loader = back.get_string(VIPS_META_LOADER);
        // Compares a prefix, because libvips' name may carry a suffix for the kind of source, as
        // in "jpegload_buffer".
        EXPECT_EQ(loader.compare(0, std::string(f.loader).size(), f.loader), 0) << loader;
        EXPECT_EQ(back.bands(), f.alpha ? 4 : 3);
        EXPECT_EQ(Has(back, VIPS_META_ICC_NAME), f.saved.icc);
        // Checked one way, unlike ICC and XMP: EXIF found where the row claims none is no failure.
        // IPTC below is treated alike.
        if (f.saved.exif) EXPECT_TRUE(Has(back, VIPS_META_EXIF_NAME));
        EXPECT_EQ(Has(back, VIPS_META_XMP_NAME), f.saved.xmp);
        if (f.saved.iptc) EXPECT_TRUE(Has(back, VIPS_META_IPTC_NAME));
        // What the saver leaves to the front end, the front end writes.
        for (const bool left : {f.carries.icc && !f.saved.icc, f.carries.exif && !f.saved.exif,
                                f.carries.xmp && !f.saved.xmp, f.carries.iptc && !f.saved.iptc})
            if (left) EXPECT_NE(f.finish, nullptr);
        // g_object_get handed over a reference of its own, which is given back here, once the
        // checks on back are done.
        vips_area_unref(VIPS_AREA(bytes));
    }
    vips_area_unref(VIPS_AREA(profile));
}

}  // namespace
