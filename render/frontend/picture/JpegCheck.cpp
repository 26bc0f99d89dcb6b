#include "render/frontend/picture/JpegCheck.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <set>
#include <vector>

namespace frontend {

namespace {

struct Errors {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf fatal;
    bool endReached = false;   // libjpeg met the file's end and made up an end marker
    std::string end;           // its words for that
    bool damageFirst = false;  // damage was met before the end
    std::string damage;        // the first warning that samples were made up
    std::set<int> scanned;     // the ids of the components the scans held
};

std::string Words(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->fatal, 1); }

// The warnings that mean samples were not decoded as stored. The others (an
// unknown JFIF revision, an odd Adobe marker, a broken ICC segment) leave
// the pixels alone.
bool MeansDamage(int code) {
    switch (code) {
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

void OnMessage(j_common_ptr info, int level) {
    Errors& errors = *reinterpret_cast<Errors*>(info->err);
    const int code = info->err->msg_code;
    // Of the trace messages, only the one naming each scan's components.
    if (level > 0) {
        if (code == JTRC_SOS_COMPONENT) errors.scanned.insert(info->err->msg_parm.i[0]);
        return;
    }
    if (level < 0 && code == JWRN_JPEG_EOF) {
        errors.endReached = true;
        errors.end = Words(info);
    } else if (level < 0 && MeansDamage(code) && errors.damage.empty()) {
        errors.damage = Words(info);
        errors.damageFirst = !errors.endReached;
    }
}

}  // namespace

// Decoded at an eighth of its size, which skips almost all of a decode but
// the reading of the entropy-coded data, to the end of the file.
JpegVerdict CheckJpeg(const uint8_t* bytes, size_t size) {
    jpeg_decompress_struct info{};
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    errors.manager.trace_level = 1;
    JpegVerdict verdict;
    std::vector<JSAMPLE> row;
    // Set before setjmp and read after a longjmp: kept out of registers.
    volatile bool created = false;
    if (setjmp(errors.fatal)) {
        verdict.words = Words(reinterpret_cast<j_common_ptr>(&info));
        verdict.kind = errors.endReached ? JpegVerdict::truncated : JpegVerdict::damaged;
        if (created) jpeg_destroy_decompress(&info);
        return verdict;
    }
    jpeg_create_decompress(&info);
    created = true;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    row.resize(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    // Every component had a scan; in a progressive file every coefficient
    // also had its last refinement (read before the end, which frees them).
    bool complete = true;
    for (int c = 0; c < info.num_components; ++c)
        complete = complete && errors.scanned.count(info.comp_info[c].component_id) > 0;
    if (info.progressive_mode)
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k) complete = complete && info.coef_bits[c][k] == 0;
    // Reads on to the end marker, where the warnings of data left over are.
    jpeg_finish_decompress(&info);
    if (!errors.damage.empty() && (errors.damageFirst || !errors.endReached)) {
        verdict.kind = JpegVerdict::damaged;
        verdict.words = errors.damage;
    } else if (errors.endReached && (!complete || !errors.damage.empty())) {
        verdict.kind = JpegVerdict::truncated;
        verdict.words = errors.end;
    } else if (!complete) {
        verdict.kind = JpegVerdict::damaged;
        verdict.words = "its end marker comes before every part of the picture";
    } else if (errors.endReached) {
        verdict.kind = JpegVerdict::endMissing;
    }
    jpeg_destroy_decompress(&info);
    return verdict;
}

}  // namespace frontend
