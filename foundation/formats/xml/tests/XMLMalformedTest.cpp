// Malformed documents: each gives a tree or the specified error (FormatError, and
// XMLNestingTooDeep beyond the nesting limit of the tree builders), never a crash. Truncated
// documents are tried at every byte, deep nesting within and beyond the limit, and documents of
// more elements than a reader allows.
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/formats/xml/XMLTreeParserPL.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"
#include "foundation/io/fileerrors/FormatError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The tree of `document` as a short text (name(value)[children...]), or "FormatError".
std::string Outline(const XMLElement& element) {
    std::string text = Str(element.GetName());
    if (!element.GetValue().IsEmpty()) text += "(" + Str(element.GetValue()) + ")";
    if (!element.HasChildren()) return text;
    text += "[";
    for (const XMLElement& child : element.Children())
        text += Outline(child) + (&child == &element.Children().back() ? "" : ",");
    return text + "]";
}

std::string OutlineOf(const std::string& document) {
    try {
        return Outline(*SimpleXML::ParseXMLToTree(View(document)));
    } catch (const XMLNestingTooDeep&) {
        return "XMLNestingTooDeep";
    } catch (const FormatError&) {
        return "FormatError";
    }
}

std::string Nested(std::size_t depth) {
    std::string document;
    for (std::size_t i = 0; i < depth; ++i)
        document += "<e>";
    for (std::size_t i = 0; i < depth; ++i)
        document += "</e>";
    return document;
}

} // namespace

TEST(MalformedXML, EachGivesATreeOrFormatError) {
    struct Case {
        std::string document;
        std::string outline;
    };
    const std::vector<Case> cases = {
        // Unclosed tags: the elements stay open to the end.
        {"<a><b><c>", "a[b[c]]"},
        {"<a>text", "a"},
        {"<a>x<b>y", "a(x)[b]"},
        // Mismatched and surplus end tags close the innermost element whatever their names.
        {"<a><b></a>x</b>", "a(x)[b]"},
        {"<a></b></c><d></d>", "d"},
        {"</x></y><a></a>", "a"},
        // Bad entities pass through as text.
        {"<a>&bogus;&#xZZ;&#x100;</a>", "a(&bogus;&#xZZ;&#x100;)"},
        {"<a>& no end <b></b></a>", "a(& no end )[b]"},
        {"<a v=\"&\"></a>", "a"},
        // Broken tags.
        {"<a", "FormatError"},
        {"<a b=\"unterminated></a>", "FormatError"},
        {"<a><!-- never closed </a>", "a"},
        {"<a><![CDATA[never closed</a>", "a"},
        {"<<a>>x</a>", "<a(>x)"},
        {std::string("<a>\xff\xfe\x00</a>", 10), std::string("a(\xff\xfe\x00)", 6)},
        // Nothing that starts an element.
        {"just text", "FormatError"},
        {"<?xml version=\"1.0\"?>", "FormatError"},
        {"", "FormatError"},
        {"&amp;&lt;", "FormatError"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutlineOf(c.document), c.outline) << c.document;
}

TEST(MalformedXML, TruncatedAtEveryByte) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a='1' b=\"x&amp;y\">\n\t<c>t&lt;u</c>"
        "<![CDATA[d]]><!-- n -->\n\t<e/></r>";
    for (std::size_t size = 0; size <= document.size(); ++size) {
        const std::string prefix = document.substr(0, size);
        const std::string outline = OutlineOf(prefix);
        // Up to the root's start tag there is no root; from there on the root is "r".
        const bool hasRoot =
            size > document.find("<r") + std::string("<r a='1' b=\"x&amp;y\"").size();
        EXPECT_EQ(outline.substr(0, 1), hasRoot ? "r" : "F") << prefix;

        XMLTreeParserPL parser;
        parser.Parse(View(prefix));
        EXPECT_EQ(Str(parser.GetRoot().GetName()), hasRoot ? "r" : "") << prefix;
    }
}

TEST(MalformedXML, NestingUpToTheLimitIsRead) {
    const auto root = SimpleXML::ParseXMLToTree(View(Nested(maximumXMLNestingDepth)));
    std::size_t depth = 1;
    for (const XMLElement* element = root.get(); element->HasChildren();
         element = &element->Children().front())
        ++depth;
    EXPECT_EQ(depth, maximumXMLNestingDepth);

    TextCollector collector;
    XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    writer.WriteXMLElement(*root);
    EXPECT_EQ(collector.Text(), Nested(maximumXMLNestingDepth));

    XMLTreeParserPL parser;
    parser.Parse(View(Nested(maximumXMLNestingDepth)));
    EXPECT_EQ(Str(parser.GetRoot().GetName()), "e");
}

TEST(MalformedXML, NestingBeyondTheLimitIsRefused) {
    const std::string document = Nested(maximumXMLNestingDepth + 1);
    EXPECT_THROW(SimpleXML::ParseXMLToTree(View(document)), XMLNestingTooDeep);
    EXPECT_EQ(OutlineOf(Nested(100000)), "XMLNestingTooDeep");
    // An unclosed run of start tags is refused the same way.
    std::string unclosed;
    for (int i = 0; i < 100000; ++i)
        unclosed += "<e>";
    EXPECT_EQ(OutlineOf(unclosed), "XMLNestingTooDeep");

    XMLTreeParserPL parser;
    EXPECT_THROW(parser.Parse(View(document)), XMLNestingTooDeep);
    // The parser is ready for the next document.
    parser.Parse(View("<r><x></x></r>"));
    EXPECT_EQ(Str(parser.GetRoot().GetName()), "r");
    EXPECT_EQ(parser.GetRoot().GetElementList().size(), 1u);
}

// A reader's element limit counts every start tag, the root and nested ones alike, and refuses
// the document at the first one over it.
TEST(MalformedXML, ElementsBeyondTheReadersLimitAreRefused) {
    struct Case {
        std::string document;
        std::size_t limit;
        bool read;
    };
    const std::vector<Case> cases = {
        {"<r><a/><a/></r>", 3, true},
        {"<r><a/><a/></r>", 2, false},
        {"<r><a><b/></a></r>", 3, true},
        {"<r><a><b/></a></r>", 2, false},
        // Elements after the root's end are counted too: the tree parser takes the last root.
        {"<r/><s/>", 1, false},
        {"<r/>", 1, true},
    };
    for (const Case& c : cases) {
        bool read = false;
        try {
            read = SimpleXML::ParseXMLToTree(View(c.document), c.limit) != nullptr;
        } catch (const XMLTooManyElements&) {
        }
        EXPECT_EQ(read, c.read) << c.document << " within " << c.limit;
    }
    EXPECT_THROW(SimpleXML::ParseXMLToTree(View("<r><a/></r>"), 1), FormatError);
}

TEST(MalformedXML, TheReaderItselfNestsWithoutLimit) {
    class Depth : public XMLHandler {
    public:
        std::size_t depth = 0, deepest = 0;
        void StartElement(const UStringRef<UTF8>&, const XMLAttributePointers&) override {
            deepest = std::max(deepest, ++depth);
        }
        void EndElement(const UStringRef<UTF8>&) override { --depth; }
        void Characters(const UStringRef<UTF8>&) override {}
    };
    Depth handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(View(Nested(200000)));
    EXPECT_EQ(handler.deepest, 200000u);
    EXPECT_EQ(handler.depth, 0u);
}

TEST(MalformedXML, ArbitraryBytesNeverFail) {
    // A fixed pseudo-random sequence over the bytes that steer the reader.
    const std::string alphabet = "<>/=\"'&;#x!-[]?CDATA a1\n\xc3";
    std::uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string document;
        for (int i = 0; i < 64; ++i) {
            state = state * 1103515245u + 12345u;
            document += alphabet[(state >> 16) % alphabet.size()];
        }
        // A tree or FormatError, nothing else.
        OutlineOf(document);
        // Byte by byte, the same events as in one piece.
        RecordingHandler handler;
        SimpleXMLParserPL parser(handler);
        for (char byte : document)
            parser.Parse(View(std::string(1, byte)));
        EXPECT_EQ(handler.events, EventsOf(document)) << document;
    }
}
