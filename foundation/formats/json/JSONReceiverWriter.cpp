// Parser events to writer calls, and the re-encoding of whole documents built on it.
#include "foundation/formats/json/JSONReceiverWriter.h"

#include "foundation/formats/json/JSONParser.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

void JSONReceiverWriter::Receive(const UStringRef<UTF8>& piece) {
    if (piece.IsEmpty()) return;
    text_.append(reinterpret_cast<const char*>(piece.begin()), piece.SizeInUnits());
}

UStringRef<UTF8> JSONReceiverWriter::Text() const {
    const auto* bytes = reinterpret_cast<const UTF8::Unit*>(text_.data());
    return UStringRef<UTF8>(bytes, bytes + text_.size());
}

AutoUString<UTF8> RecodeJSON(const UStringRef<UTF8>& text) {
    // The re-encoded text is rarely longer than the original.
    UStringBuilder<UTF8> collector(static_cast<std::uint32_t>(
        std::min<std::size_t>(text.SizeInUnits(), std::numeric_limits<std::uint32_t>::max())));
    JSONWriter writer(collector);
    JSONReceiverWriter events(writer);
    JSONParser parser;
    UTextReceiver<UTF8>& input = parser(events);
    input.Start(UTF8{});
    input.Receive(ConstArrayOf<std::uint8_t>(text.begin(), text.end()));
    input.ReceiveEnd();
    return collector.Finish();
}
