// render_protocol_layout: the pipe protocol's layout (RenderProtocol.h) as
// JSON, for the programs that are not C++ (bench/render_server_bench.py):
// the version, the largest picture, each tag's four bytes and each header
// as Python's struct module reads it, with its fields in order. Each
// header's fields are checked against the struct, in order, adjoining and
// filling it, so a header changed without them fails here
// (render_protocol_layout_test runs it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "render/protocol/RenderProtocol.h"

namespace {

namespace rp = renderprotocol;

// One member of a header as the compiler laid it out: offset and size are in bytes, measured from
// the struct itself by FieldOf, so main can compare the hand-written list with the real layout.
struct Field {
    const char* name;
    size_t offset, size;
    char code;  // Python's struct code
};

// Without the assertion, any type not listed, such as uint16_t, would fall through to 'd' and be
// described as a double. A new field type needs both an entry in the assertion and its own code
// below.
template <class T>
constexpr char CodeOf() {
    static_assert(std::is_same<T, uint32_t>::value || std::is_same<T, int32_t>::value ||
                      std::is_same<T, uint64_t>::value || std::is_same<T, double>::value,
                  "a field type the layout names");
    return std::is_same<T, uint32_t>::value ? 'I'
           : std::is_same<T, int32_t>::value ? 'i'
           : std::is_same<T, uint64_t>::value ? 'Q'
                                              : 'd';
}

// The member pointer supplies both the header and the field type, so size and code follow the
// struct's declaration. Only the name is free text: nothing compares it with the member, so a
// rename has to be made in both places.
template <class Header, class T>
Field FieldOf(const char* name, T Header::*member) {
    // A real object is needed because the offset is the distance between two addresses, the
    // member's and the object's.
    static const Header header{};
    const auto* base = reinterpret_cast<const unsigned char*>(&header);
    const auto* at = reinterpret_cast<const unsigned char*>(&(header.*member));
    return {name, size_t(at - base), sizeof(T), CodeOf<T>()};
}

// The fields must stand in the order of their offsets, since main walks them once from byte 0.
struct Layout {
    const char* name;
    size_t size;
    std::vector<Field> fields;
};

// Takes the lowest byte first, the order a little-endian tag has in the pipe: 0x44434241 gives
// "ABCD". The characters go into the JSON unescaped.
std::string TagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += char((tag >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace

int main() {
    using rp::DoneHeader;
    using rp::DropRecord;
    using rp::DropsHeader;
    using rp::FailHeader;
    using rp::HelloHeader;
    using rp::JobHeader;
    using rp::PickHeader;
    // A field added to a header belongs here at its place in the struct. Even one such as reserved
    // has to be listed, because a gap stops the program.
    const std::vector<Layout> layouts = {
        {"HelloHeader",
         sizeof(HelloHeader),
         {FieldOf("protocolVersion", &HelloHeader::protocolVersion), FieldOf("reserved", &HelloHeader::reserved),
          FieldOf("maxImageBytes", &HelloHeader::maxImageBytes)}},
        {"JobHeader",
         sizeof(JobHeader),
         {FieldOf("width", &JobHeader::width), FieldOf("height", &JobHeader::height),
          FieldOf("planes", &JobHeader::planes), FieldOf("amount", &JobHeader::amount),
          FieldOf("size", &JobHeader::size), FieldOf("flags", &JobHeader::flags),
          FieldOf("pattern", &JobHeader::pattern)}},
        {"DoneHeader",
         sizeof(DoneHeader),
         {FieldOf("width", &DoneHeader::width), FieldOf("height", &DoneHeader::height),
          FieldOf("planes", &DoneHeader::planes), FieldOf("amount", &DoneHeader::amount),
          FieldOf("size", &DoneHeader::size), FieldOf("pattern", &DoneHeader::pattern),
          FieldOf("startMilliseconds", &DoneHeader::startMilliseconds),
          FieldOf("renderMilliseconds", &DoneHeader::renderMilliseconds),
          FieldOf("patternMilliseconds", &DoneHeader::patternMilliseconds)}},
        {"FailHeader",
         sizeof(FailHeader),
         {FieldOf("resultCode", &FailHeader::resultCode), FieldOf("textBytes", &FailHeader::textBytes)}},
        {"PickHeader", sizeof(PickHeader), {FieldOf("pick", &PickHeader::pick)}},
        {"DropsHeader", sizeof(DropsHeader), {FieldOf("count", &DropsHeader::count)}},
        {"DropRecord",
         sizeof(DropRecord),
         {FieldOf("cx", &DropRecord::cx), FieldOf("cy", &DropRecord::cy), FieldOf("radius", &DropRecord::radius)}},
    };
    std::string json = "{\n  \"protocolVersion\": " + std::to_string(rp::protocolVersion) +
                       ",\n  \"maxImageBytes\": " + std::to_string(rp::maxImageBytes) + ",\n  \"tags\": {";
    // Unlike the header fields, this list is checked against nothing: a tag added to the protocol
    // appears in the JSON only once it is entered here.
    const std::pair<const char*, uint32_t> tags[] = {{"helloTag", rp::helloTag}, {"jobTag", rp::jobTag},
                                                     {"doneTag", rp::doneTag},   {"failTag", rp::failTag},
                                                     {"byeTag", rp::byeTag},     {"keepTag", rp::keepTag},
                                                     {"dropTag", rp::dropTag},   {"pickTag", rp::pickTag},
                                                     {"dropsTag", rp::dropsTag}};
    for (size_t i = 0; i < sizeof tags / sizeof tags[0]; ++i)
        json += std::string(i ? ", " : "") + "\"" + tags[i].first + "\": \"" + TagText(tags[i].second) + "\"";
    json += "},\n  \"headers\": {";
    for (size_t h = 0; h < layouts.size(); ++h) {
        const Layout& layout = layouts[h];
        std::string format = "<", names;
        // The byte where the next field has to start, and after the last field the bytes covered
        // so far.
        size_t next = 0;
        for (const Field& field : layout.fields) {
            // DropRecord's fields lie at 0, 4 and 8. With cy left out of the list, next would be 4
            // when radius arrives at 8, and the run would fail here.
            if (field.offset != next) {
                std::fprintf(stderr, "render_protocol_layout: %s.%s is not where the field before it ends\n",
                             layout.name, field.name);
                return 1;
            }
            next += field.size;
            // The leading '<' makes struct use little-endian order, standard sizes and no padding,
            // which is why adjoining fields are enough for the format to match the bytes.
            format += field.code;
            names += std::string(names.empty() ? "" : ", ") + "\"" + field.name + "\"";
        }
        // Catches what the loop cannot: a last field left out, or padding at the end. DropRecord
        // without radius would stop at 8 of 12 bytes.
        if (next != layout.size) {
            std::fprintf(stderr, "render_protocol_layout: %s has bytes no field names\n", layout.name);
            return 1;
        }
        json += std::string(h ? "," : "") + "\n    \"" + layout.name + "\": {\"format\": \"" + format +
                "\", \"fields\": [" + names + "]}";
    }
    json += "\n  }\n}\n";
    // Printed only after all headers have passed, so a failed check leaves standard output empty
    // and the exit status 1.
    std::fputs(json.c_str(), stdout);
    return 0;
}
