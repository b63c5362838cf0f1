// The relevance string value and its normalising constructors.
#include "relevance/engine/registry/InspectorString.h"

#include "foundation/text/charset/UStringNorm.h"
#include "foundation/text/textops/CharPositions.h"

#include <algorithm>
#include <string>
#include <utility>

inspector_string::inspector_string() {
    ComputeView();
}

inspector_string::inspector_string(const SharedUString<UTF8>& body, std::uint32_t first,
                                   std::uint32_t last)
    : body(body), first(first), last(std::max(first, last)) {
    ComputeView();
}

inspector_string::inspector_string(const SharedUString<UTF8>& body, std::uint32_t first,
                                   std::uint32_t last, std::size_t firstByte, std::size_t lastByte)
    : body(body), first(first), last(std::max(first, last)) {
    PlaceView(firstByte, std::max(firstByte, lastByte));
}

inspector_string::inspector_string(SharedUString<UTF8>&& body, std::uint32_t first,
                                   std::uint32_t last, std::size_t firstByte, std::size_t lastByte)
    : body(std::move(body)), first(first), last(std::max(first, last)) {
    PlaceView(firstByte, std::max(firstByte, lastByte));
}

inspector_string::inspector_string(const inspector_string& other)
    : body(other.body), first(other.first), last(other.last) {
    PlaceView(other.FirstByte(), other.LastByte());
}

inspector_string& inspector_string::operator=(const inspector_string& other) {
    if (this == &other) return *this;
    body = other.body;
    first = other.first;
    last = other.last;
    PlaceView(other.FirstByte(), other.LastByte());
    return *this;
}

inspector_string::~inspector_string() = default;

inspector_string inspector_string::GetInspectorString() const {
    return inspector_string(*this);
}

void inspector_string::ComputeView() {
    const UStringRef<UTF8> whole = body.Ref();
    PlaceView(CharBytePosition(whole, first), CharBytePosition(whole, last));
}

void inspector_string::PlaceView(std::size_t firstByte, std::size_t lastByte) {
    // A short body is copied rather than shared, so the addresses are taken from this copy.
    const UStringRef<UTF8> whole = body.Ref();
    viewBegin = whole.begin() + firstByte;
    viewEnd = whole.begin() + lastByte;
}

inspector_string InspectorStringOver(AutoUString<UTF8>&& text) {
    const auto count = static_cast<std::uint32_t>(CharLength(text.Ref()));
    // The whole body: its characters end where its bytes do.
    const std::size_t bytes = text.Ref().SizeInUnits();
    return inspector_string(SharedUString<UTF8>(std::move(text)), 0, count, 0, bytes);
}

inspector_string ASCIIToInspectorString(ConstData ascii) {
    SharedUString<UTF8> body(UStringRef<UTF8>(ascii.begin(), ascii.end()));
    return inspector_string(std::move(body), 0, ascii.Size(), 0, ascii.Size());
}

inspector_string UTF8ToInspectorString(const UStringRef<UTF8>& text) {
    return InspectorStringOver(MakeUString(text));
}

inspector_string AsInspectorString(const UStringRef<UTF8>& text) {
    return InspectorStringOver(UStringNorm::CanonicalNFC(text));
}

inspector_string AsInspectorString(ConstData utf8) {
    return AsInspectorString(UStringRef<UTF8>(utf8.begin(), utf8.end()));
}

inspector_string AsInspectorString(AutoUString<UTF8>& text) {
    return AsInspectorString(text.Ref());
}

inspector_string AsInspectorString(ConstDataRopeReference rope) {
    const std::string joined = MakeString(rope);
    return AsInspectorString(EncodingCast<UStringRef<UTF8>>(joined));
}
