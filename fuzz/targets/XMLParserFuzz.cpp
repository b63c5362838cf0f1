// Fuzz target: arbitrary bytes as an XML document. The reader must give the same events whether
// the bytes come whole, in two pieces or in pieces whose size the first byte chooses. The element
// tree must come out or FormatError; written back by either writer (compact) it must read back as
// the same tree, and written indented it must still read. A tree parser that has read another
// document before must give the same tree as a fresh one. The same bytes go through the duration
// reader, which may only fail with its own errors.
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/formats/xml/XMLTreeParserPL.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/formats/xml/XMLWriterPL.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

class Recorder : public XMLHandler {
public:
    std::vector<std::string> events;

    void StartElement(const UStringRef<UTF8>& name,
                      const XMLAttributePointers& attributes) override {
        Tag("S", name, attributes);
    }
    void EndElement(const UStringRef<UTF8>& name) override { events.push_back("E" + Str(name)); }
    void Characters(const UStringRef<UTF8>& text) override {
        Check(!text.IsEmpty());
        events.push_back("C" + Str(text));
    }
    void DoProcessingInstructionElement(const UStringRef<UTF8>& name,
                                        const XMLAttributePointers& attributes) override {
        Tag("P", name, attributes);
    }

private:
    void Tag(const char* kind, UStringRef<UTF8> name, const XMLAttributePointers& attributes) {
        std::string event = kind + Str(name);
        for (const XMLAttributePair* attribute : attributes)
            event += '\0' + Str(attribute->first) + '\0' + Str(attribute->second);
        events.push_back(event);
    }
};

std::vector<std::string> EventsInPieces(const std::uint8_t* data, std::size_t size,
                                        std::size_t piece) {
    Recorder recorder;
    SimpleXMLParserPL parser(recorder);
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t now = std::min(piece, size - at);
        parser.Parse(UStringRef<UTF8>(data + at, data + at + now));
    }
    return recorder.events;
}

std::unique_ptr<XMLElement> TreeOf(UStringRef<UTF8> text) {
    try {
        return SimpleXML::ParseXMLToTree(text);
    } catch (const FormatError&) {
        return nullptr;
    }
}

std::string WrittenBy(std::uint32_t mode, const XMLElement& tree) {
    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle(mode));
    writer.BeginDocument(XMLWriter::WithUTF8Encoding);
    writer.WriteXMLElement(tree);
    writer.EndDocument(XMLWriter::NoFinalLineBreak);
    return Str(text.Ref());
}

class Joiner : public LineReceiver {
public:
    std::string text;
    void Start(std::uint64_t) override {}
    void Receive(ConstData bytes) override {
        for (std::uint8_t byte : bytes)
            Check(byte != '\r' && byte != '\n');
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += '\n'; }
    void ReceiveEnd(std::uint64_t) override {}
    using LineReceiver::Receive;
};

XMLAttributeList AttributesOf(const XMLElement& element) {
    XMLAttributeList attributes;
    for (const auto& [name, value] : element.GetAttributes())
        attributes.Append({CopiedUString<UTF8>(name), CopiedUString<UTF8>(value)});
    return attributes;
}

// The content and end tag of an element whose start tag is written.
void WriteContentPL(XMLWriterPL& writer, const XMLElement& element) {
    writer.WriteString(element.GetValue());
    for (const XMLElement& child : element.Children()) {
        writer.BeginElement(child.GetName(), AttributesOf(child));
        WriteContentPL(writer, child);
    }
    writer.EndElement();
}

// The tree written by XMLWriterPL, or nothing when a name is not one it writes.
std::unique_ptr<std::string> WrittenByPL(const XMLElement& tree) {
    Joiner joiner;
    XMLWriterPL writer(joiner, XMLFormatStyle(XMLFormatStyle::Compact));
    try {
        writer.BeginDocument(tree.GetName(), AttributesOf(tree), NullOr<UStringRef<UTF8>>());
        WriteContentPL(writer, tree);
        writer.EndDocument();
    } catch (const InvalidXMLElementName&) {
        return nullptr;
    } catch (const InvalidXMLAttributeName&) {
        return nullptr;
    }
    return std::make_unique<std::string>(joiner.text);
}

bool SameTree(XMLElementPL& a, XMLElementPL& b) {
    if (Str(a.GetName()) != Str(b.GetName()) || Str(a.GetText()) != Str(b.GetText()) ||
        a.GetAttributes().size() != b.GetAttributes().size())
        return false;
    for (std::size_t i = 0; i < a.GetAttributes().size(); ++i)
        if (Str(a.GetAttributes()[i].first) != Str(b.GetAttributes()[i].first) ||
            Str(a.GetAttributes()[i].second) != Str(b.GetAttributes()[i].second))
            return false;
    XMLElementPL::ElementList& childrenA = a.GetElementList();
    XMLElementPL::ElementList& childrenB = b.GetElementList();
    return std::equal(childrenA.begin(), childrenA.end(), childrenB.begin(), childrenB.end(),
                      [](XMLElementPL& x, XMLElementPL& y) { return SameTree(x, y); });
}

// Parses `text`; false when the document nests too deeply.
bool ParseWith(XMLTreeParserPL& parser, UStringRef<UTF8> text) {
    try {
        parser.Parse(text);
        return true;
    } catch (const XMLNestingTooDeep&) {
        return false;
    }
}

void CheckTreeParserReuse(UStringRef<UTF8> text) {
    const std::string earlier = "<\x01><x a=\"1\"><y>t</y><y></y></x><z></z>t</\x01>";
    XMLTreeParserPL fresh;
    XMLTreeParserPL reused;
    reused.Parse(View(earlier));
    const bool freshRead = ParseWith(fresh, text);
    Check(ParseWith(reused, text) == freshRead);
    // Without a start tag in `text` the reused root still holds the earlier document.
    if (freshRead && Str(reused.GetRoot().GetName()) != "\x01")
        Check(SameTree(fresh.GetRoot(), reused.GetRoot()));
}

void CheckDuration(const std::uint8_t* data, std::size_t size) {
    XMLDurationParser parser;
    try {
        parser.ParseDuration(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const XMLDurationError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UStringRef<UTF8> text(data, data + size);

    const std::vector<std::string> whole = EventsInPieces(data, size, size + 1);
    Check(EventsInPieces(data, size, 1) == whole);
    if (size > 0) Check(EventsInPieces(data, size, 1 + data[0] % 7) == whole);

    CheckTreeParserReuse(text);
    CheckDuration(data, size);

    const std::unique_ptr<XMLElement> tree = TreeOf(text);
    if (!tree) return 0;

    const std::string compact = WrittenBy(XMLFormatStyle::Compact, *tree);
    const std::unique_ptr<XMLElement> reread = TreeOf(View(compact));
    Check(reread && *reread == *tree);
    Check(TreeOf(View(WrittenBy(XMLFormatStyle::Indented, *tree))) != nullptr);

    const std::unique_ptr<std::string> checked = WrittenByPL(*tree);
    if (checked) {
        const std::unique_ptr<XMLElement> rereadPL = TreeOf(View(*checked));
        Check(rereadPL && *rereadPL == *tree);
    }
    return 0;
}
