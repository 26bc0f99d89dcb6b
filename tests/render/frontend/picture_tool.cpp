// Makes the pictures the render command's tests feed it and tells what a
// result holds, with libvips:
//   picture_tool make OUT W H [BANDS] [--depth 16] [--orientation O]
//                [--profile p3] [--artist TEXT] [--xmp TEXT] [--xmp-file FILE]
//                [--upright REF]
//   picture_tool describe FILE
//   picture_tool differ A B
//   picture_tool noise OUT W H BANDS SEED
//   picture_tool against-mask IN RESULT MASK
// `make` draws an upright picture with a bright block in its top-left
// corner, stores it turned so that EXIF orientation O shows it upright
// again, and writes the upright picture to REF for comparison. `describe`
// prints one line: loader, size, planes, sample type, orientation, the
// profile's MD5, the EXIF artist and orientation, the XMP text. `differ`
// prints how many pixels of two pictures differ in any sample, exactly (no
// tolerance), or "size" when their sizes or planes differ. `noise` writes a
// picture of noise, the same for the same SEED, on which a drop changes
// nearly every pixel it covers. `against-mask` holds the pixels RESULT
// changed from IN to MASK: it prints "outside=N covered=M unchanged=K",
// the changed pixels where the mask is 0, the pixels where it is 255 and
// those of them unchanged, or "mask=..." when MASK is no one-plane 8-bit
// picture of IN's size holding only 0 and 255.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <vips/vips8>

using vips::VImage;

namespace {

VImage Upright(int width, int height, int bands) {
    VImage x = VImage::xyz(width, height);
    VImage gradient = (x[0] * (200.0 / width) + x[1] * (40.0 / height) + 10);
    VImage block = (x[0] < width / 4) & (x[1] < height / 4);
    VImage gray = block.ifthenelse(250, gradient);
    VImage planes = gray;
    if (bands >= 3) planes = VImage::bandjoin({gray, 255 - gray, (gray * 0.5) + 60});
    if (bands == 2 || bands == 4) planes = planes.bandjoin(x[0] * (120.0 / width) + 130);
    planes = planes.cast(VIPS_FORMAT_UCHAR);
    return planes.copy(VImage::option()->set("interpretation", bands >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                            : VIPS_INTERPRETATION_B_W));
}

// The stored pixels that EXIF orientation `o` shows as `upright`.
VImage Stored(const VImage& upright, int o) {
    switch (o) {
        case 2: return upright.fliphor();
        case 3: return upright.rot(VIPS_ANGLE_D180);
        case 4: return upright.flipver();
        case 5: return upright.rot(VIPS_ANGLE_D90).fliphor();   // the transpose
        case 6: return upright.rot(VIPS_ANGLE_D270);
        case 7: return upright.rot(VIPS_ANGLE_D270).fliphor();  // the transverse
        case 8: return upright.rot(VIPS_ANGLE_D90);
        default: return upright;
    }
}

std::string Md5(const void* data, size_t length) {
    gchar* text = g_compute_checksum_for_data(G_CHECKSUM_MD5, static_cast<const guchar*>(data), length);
    std::string md5 = text;
    g_free(text);
    return md5;
}

std::string Field(const VImage& image, const char* name) {
    if (!image.get_typeof(name)) return "none";
    char* text = nullptr;
    if (vips_image_get_as_string(image.get_image(), name, &text)) return "none";
    std::string value = text;
    g_free(text);
    // libvips adds the tag's type after the value: "6 (Right-top, Short, ...)".
    const auto paren = value.find(" (");
    return paren == std::string::npos ? value : value.substr(0, paren);
}

int Make(int argc, char** argv) {
    const char* out = argv[2];
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    int bands = 3, depth = 8, orientation = 1;
    const char *profile = nullptr, *artist = nullptr, *xmp = nullptr, *upright = nullptr;
    std::string xmpText;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--depth") depth = std::atoi(argv[++i]);
        else if (a == "--orientation") orientation = std::atoi(argv[++i]);
        else if (a == "--profile") profile = argv[++i];
        else if (a == "--artist") artist = argv[++i];
        else if (a == "--xmp") xmp = argv[++i];
        else if (a == "--xmp-file") {
            gchar* text = nullptr;
            if (!g_file_get_contents(argv[++i], &text, nullptr, nullptr)) throw vips::VError("cannot read the XMP file");
            xmpText = text;
            g_free(text);
            xmp = xmpText.c_str();
        }
        else if (a == "--upright") upright = argv[++i];
        else bands = std::atoi(argv[i]);
    }
    VImage picture = Upright(width, height, bands);
    if (profile) picture = picture.icc_transform(profile, VImage::option()->set("input_profile", "srgb"))
                               .cast(VIPS_FORMAT_UCHAR);
    if (upright) picture.write_to_file(upright);
    VImage stored = Stored(picture, orientation).copy();
    if (depth == 16) {
        stored = (stored.cast(VIPS_FORMAT_USHORT) * 257).cast(VIPS_FORMAT_USHORT);
        stored = stored.copy(VImage::option()->set("interpretation", bands >= 3 ? VIPS_INTERPRETATION_RGB16
                                                                                : VIPS_INTERPRETATION_GREY16));
    }
    if (orientation != 1) stored.set(VIPS_META_ORIENTATION, orientation);
    if (artist) stored.set("exif-ifd0-Artist", artist);
    // libvips makes an EXIF block of those fields when it writes a JPEG;
    // the other formats carry only a block the picture already has.
    if (orientation != 1 || artist) {
        void* jpeg = nullptr;
        size_t jpegLength = 0;
        stored.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".jpg", &jpeg, &jpegLength);
        const VImage withExif = VImage::new_from_buffer(jpeg, jpegLength, "");
        stored = stored.copy();  // the one written above is no longer to be changed
        size_t exifLength = 0;
        const void* exif = withExif.get_blob(VIPS_META_EXIF_NAME, &exifLength);
        vips_image_set_blob_copy(stored.get_image(), VIPS_META_EXIF_NAME, exif, exifLength);
        g_free(jpeg);
    }
    if (xmp) vips_image_set_blob_copy(stored.get_image(), VIPS_META_XMP_NAME, xmp, std::strlen(xmp));
    stored.write_to_file(out);
    return 0;
}

int Describe(const char* path) {
    VImage image = VImage::new_from_file(path);
    std::string icc = "none", xmp = "none";
    size_t length = 0;
    if (image.get_typeof(VIPS_META_ICC_NAME)) {
        const void* data = image.get_blob(VIPS_META_ICC_NAME, &length);
        icc = Md5(data, length);
    }
    if (image.get_typeof(VIPS_META_XMP_NAME)) {
        const void* data = image.get_blob(VIPS_META_XMP_NAME, &length);
        xmp.assign(static_cast<const char*>(data), length);
        while (!xmp.empty() && (xmp.back() == '\0' || xmp.back() == '\n')) xmp.pop_back();
    }
    std::printf("%s %dx%d planes=%d %s orientation=%s icc=%s artist=%s exif-orientation=%s xmp=%s\n",
                Field(image, "vips-loader").c_str(), image.width(), image.height(), image.bands(),
                vips_enum_nick(VIPS_TYPE_BAND_FORMAT, image.format()), Field(image, VIPS_META_ORIENTATION).c_str(),
                icc.c_str(), Field(image, "exif-ifd0-Artist").c_str(), Field(image, "exif-ifd0-Orientation").c_str(),
                xmp.c_str());
    return 0;
}

int Differ(const char* a, const char* b) {
    const VImage first = VImage::new_from_file(a), second = VImage::new_from_file(b);
    if (first.width() != second.width() || first.height() != second.height() || first.bands() != second.bands() ||
        first.format() != second.format()) {
        std::printf("size\n");
        return 0;
    }
    // A pixel differs when any of its samples does.
    const VImage unequal = (first != second).bandor();
    std::printf("%.0f\n", (unequal / 255).avg() * first.width() * first.height());
    return 0;
}

int Noise(int argc, char** argv) {
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), bands = std::atoi(argv[5]);
    const int seed = std::atoi(argv[6]);
    std::vector<VImage> planes;
    for (int b = 0; b < bands; ++b)
        planes.push_back(VImage::gaussnoise(width, height, VImage::option()->set("mean", 128.0)->set("sigma", 60.0)
                                                                   ->set("seed", seed * 8 + b)));
    VImage picture = VImage::bandjoin(planes).cast(VIPS_FORMAT_UCHAR);
    picture = picture.copy(VImage::option()->set("interpretation", bands >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                              : VIPS_INTERPRETATION_B_W));
    picture.write_to_file(argv[2]);
    (void)argc;
    return 0;
}

int AgainstMask(const char* in, const char* result, const char* maskFile) {
    const VImage before = VImage::new_from_file(in), after = VImage::new_from_file(result);
    const VImage mask = VImage::new_from_file(maskFile);
    if (mask.width() != before.width() || mask.height() != before.height() || mask.bands() != 1 ||
        mask.format() != VIPS_FORMAT_UCHAR) {
        std::printf("mask=%dx%d,%d bands\n", mask.width(), mask.height(), mask.bands());
        return 0;
    }
    const double pixels = double(before.width()) * before.height();
    const VImage on = mask == 255, off = mask == 0;
    if ((on | off).min() != 255) {
        std::printf("mask=values other than 0 and 255\n");
        return 0;
    }
    const VImage changed = (before != after).bandor();
    std::printf("outside=%.0f covered=%.0f unchanged=%.0f\n", ((changed & off) / 255).avg() * pixels,
                (on / 255).avg() * pixels, ((on & (changed == 0)) / 255).avg() * pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) vips_error_exit(nullptr);
    try {
        if (argc >= 5 && std::strcmp(argv[1], "make") == 0) return Make(argc, argv);
        if (argc == 3 && std::strcmp(argv[1], "describe") == 0) return Describe(argv[2]);
        if (argc == 4 && std::strcmp(argv[1], "differ") == 0) return Differ(argv[2], argv[3]);
        if (argc == 7 && std::strcmp(argv[1], "noise") == 0) return Noise(argc, argv);
        if (argc == 5 && std::strcmp(argv[1], "against-mask") == 0) return AgainstMask(argv[2], argv[3], argv[4]);
    } catch (const vips::VError& e) {
        std::fprintf(stderr, "picture_tool: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: picture_tool make OUT W H [BANDS] [options] | describe FILE | differ A B | noise OUT W H BANDS SEED"
                 " | against-mask IN RESULT MASK\n");
    return 2;
}
