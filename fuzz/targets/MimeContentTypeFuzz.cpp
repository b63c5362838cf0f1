// Fuzz target: arbitrary bytes as a Content-Type field value. Parsing never fails; type and
// subtype come out in lower case and trimmed; the field maker fed the value in pieces gives what
// parsing its first 2048 bytes gives; and the fields written back as a value (parameters as
// quoted strings) parse to the same fields.
#include "agent/masthead/MimeContentType.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Same(const MimeContentType& a, const MimeContentType& b) {
    return a.type == b.type && a.subtype == b.subtype && a.boundary == b.boundary &&
           a.typeParameter == b.typeParameter;
}

std::string Quoted(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool HasUpperCase(const std::string& text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const MimeContentType parsed = MimeContentType::Parse(value);
    Fuzz::Require(!HasUpperCase(parsed.type) && !HasUpperCase(parsed.subtype));

    MimeContentType made;
    ContentTypeMaker maker;
    maker.Bind(made);
    maker.Start();
    for (std::size_t at = 0; at < size; at += 7)
        maker.Receive(ConstData(data + at, data + std::min(size, at + 7)));
    maker.ReceiveEnd();
    Fuzz::Require(Same(made, MimeContentType::Parse(value.substr(0, ContentTypeMaker::capacity))));

    // A value without a slash has no type; written back it has an empty type and subtype.
    if (parsed.type.empty() && parsed.subtype.empty() &&
        value.substr(0, value.find(';')).find('/') == std::string_view::npos)
        return 0;
    const std::string written = parsed.type + "/" + parsed.subtype +
                                "; boundary=" + Quoted(parsed.boundary) +
                                "; type=" + Quoted(parsed.typeParameter);
    Fuzz::Require(Same(MimeContentType::Parse(written), parsed));
    return 0;
}
