// Fuzz target: arbitrary bytes parsed as a JSON document. The document must give the same outcome
// (the same tree, or the same failure) whole, in two pieces and through ParseJSONToTree; a tree
// that parses must write as a document that parses back, re-writes to the same text and gives an
// equal tree; and the re-encoded text must parse to that same tree.
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/json/JSONParser.h"
#include "foundation/formats/json/JSONReceiverWriter.h"
#include "foundation/formats/json/JSONTreeWriter.h"
#include "foundation/formats/json/JSONValueMaker.h"
#include "foundation/formats/json/ParseJSONToTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The failures that malformed input may give; anything else escapes and ends the run.
enum class Outcome { Tree, InvalidJSON, DataOverflow };

struct Parsed {
    Outcome outcome = Outcome::Tree;
    SharingPtr<JSONValue> tree;
};

template <class Parse>
Parsed Attempt(Parse parse) {
    Parsed parsed;
    try {
        parsed.tree = parse();
    } catch (const InvalidJSON&) {
        parsed.outcome = Outcome::InvalidJSON;
    } catch (const DataOverflow&) {
        parsed.outcome = Outcome::DataOverflow;
    }
    return parsed;
}

// The document fed to a parser in the given pieces.
SharingPtr<JSONValue> ParseInPieces(const std::vector<ConstArrayOf<std::uint8_t>>& pieces) {
    JSONValueMaker maker;
    JSONParser parser;
    UTextReceiver<UTF8>& input = parser(maker);
    input.Start(UTF8{});
    for (const auto& piece : pieces)
        input.Receive(piece);
    input.ReceiveEnd();
    return maker.Result();
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckSame(const Parsed& a, const Parsed& b) {
    Check(a.outcome == b.outcome);
    if (a.outcome == Outcome::Tree) Check(a.tree == b.tree);
}

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* end = data + size;
    const UStringRef<UTF8> text(data, end);
    const std::uint8_t* split = data + (size ? data[0] % (size + 1) : 0);

    const Parsed whole = Attempt([&] { return ParseInPieces({{data, end}}); });
    CheckSame(whole, Attempt([&] { return ParseInPieces({{data, split}, {split, end}}); }));
    CheckSame(whole, Attempt([&] { return ParseJSONToTree(text); }));
    if (whole.outcome != Outcome::Tree) return 0;

    const AutoUString<UTF8> written = JSONTreeToText(whole.tree);
    const SharingPtr<JSONValue> reread = ParseJSONToTree(written.Ref());
    const AutoUString<UTF8> rewritten = JSONTreeToText(reread);
    Check(Text(written) == Text(rewritten));
    Check(ParseJSONToTree(rewritten.Ref()) == reread);

    const AutoUString<UTF8> recoded = RecodeJSON(text);
    Check(ParseJSONToTree(recoded.Ref()) == reread);
    return 0;
}
