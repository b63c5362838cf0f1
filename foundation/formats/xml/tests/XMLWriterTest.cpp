// XMLWriter: layout in the three modes, escaping of values and character data, CDATA sections,
// whole trees, and the round trip of a tree through the reader.
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What `write` writes, in `mode`.
std::string Written(std::uint32_t mode, const std::function<void(XMLWriter&)>& write) {
    TextCollector collector;
    XMLWriter writer(collector, XMLFormatStyle(mode));
    write(writer);
    return collector.Text();
}

std::string Compact(const std::function<void(XMLWriter&)>& write) {
    return Written(XMLFormatStyle::Compact, write);
}

std::string StringWritten(const std::string& text) {
    return Compact([&](XMLWriter& w) { w.WriteString(View(text)); });
}

} // namespace

TEST(XMLWriter, EmptyElementHasAnEndTag) {
    EXPECT_EQ(Compact([](XMLWriter& w) { w.BeginElement(U8("a")).EndElement(); }), "<a></a>");
    EXPECT_EQ(Compact([](XMLWriter& w) {
                  w.BeginElement("a").AddAttribute("k", U8(""));
                  w.EndElement();
              }),
              "<a k=\"\"></a>");
}

TEST(XMLWriter, AttributeValuesAreEscaped) {
    EXPECT_EQ(Compact([](XMLWriter& w) {
                  w.BeginElement(U8("a")).AddAttribute(U8("k"), U8("x<\"y\">&\n\xc3\xa9"));
                  w.EndElement();
              }),
              "<a k=\"x&lt;&quot;y&quot;&gt;&amp;\n\xc3\xa9\"></a>");
}

TEST(XMLWriter, CharacterDataEscaping) {
    struct Case {
        std::string text;
        std::string written;
    };
    for (const Case& c : {
             Case{"a&b>c", "a&amp;b&gt;c"},
             Case{"<x>", "&lt;x&gt;"},
             Case{"\xc3\xa9", "\xc3\xa9"},
             Case{"a\nb\r\n\tc", "a\nb\r\n\tc"},
             Case{"\"quoted\"", "\"quoted\""},
             Case{std::string("a\0b", 3), "a&#x00;b"},
             Case{"\x01\x08\x0b\x0c\x0e\x1f\x7f", "&#x01;&#x08;&#x0b;&#x0c;&#x0e;&#x1f;&#x7f;"},
         })
        EXPECT_EQ(StringWritten(c.text), c.written) << c.text;
}

TEST(XMLWriter, EscapedRunsGoOutInOnePieceEach) {
    class Counting : public UTextReceiver<UTF8> {
    public:
        int pieces = 0;
        void Receive(ConstArrayOf<std::uint8_t>) override { ++pieces; }
    };
    Counting counting;
    XMLWriter writer(counting, XMLFormatStyle(XMLFormatStyle::Compact));
    writer.WriteString(U8("plain text run&second run"));
    EXPECT_EQ(counting.pieces, 3);
}

TEST(XMLWriter, IndentedMessageLayout) {
    const std::string written = Written(XMLFormatStyle::Indented, [](XMLWriter& w) {
        w.BeginDocument(XMLWriter::WithUTF8Encoding);
        w.BeginElement(U8("msg")).AddAttribute(U8("v"), U8("1"));
        w.BeginElement(U8("a")).WriteString(U8("x")).EndElement();
        w.BeginElement(U8("b"));
        w.BeginElement(U8("c")).EndElement();
        w.EndElement();
        w.WriteString(U8("tail"));
        w.EndDocument(XMLWriter::NoFinalLineBreak);
    });
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<msg v=\"1\">\n"
                       "\t<a>x</a>\n"
                       "\t<b>\n"
                       "\t\t<c></c>\n"
                       "\t</b>\n"
                       "tail</msg>");
}

TEST(XMLWriter, LineBreaksModeHasNoTabs) {
    const std::string written = Written(XMLFormatStyle::LineBreaks, [](XMLWriter& w) {
        w.BeginDocument(XMLWriter::WithoutEncoding);
        w.BeginElement(U8("r"));
        w.BeginElement(U8("a")).EndElement();
        w.EndDocument(XMLWriter::FinalLineBreak);
    });
    EXPECT_EQ(written, "<?xml version=\"1.0\"?>\n<r>\n<a></a>\n</r>\n");
}

TEST(XMLWriter, EndDocumentClosesEveryElementAndEndsTheReceiver) {
    class Ends : public TextCollector {
    public:
        int ends = 0;
        void ReceiveEnd() override { ++ends; }
    };
    Ends collector;
    XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    writer.BeginDocument(XMLWriter::WithoutEncoding);
    writer.BeginElement(U8("a")).BeginElement(U8("b")).BeginElement(U8("c"));
    writer.EndDocument(XMLWriter::NoFinalLineBreak);
    EXPECT_EQ(collector.Text(), "<?xml version=\"1.0\"?><a><b><c></c></b></a>");
    EXPECT_EQ(collector.ends, 1);
    // With nothing open an end tag writes nothing.
    EXPECT_EQ(Compact([](XMLWriter& w) { w.EndElement(); }), "");
}

TEST(XMLWriter, CDataSectionCannotEndEarly) {
    EXPECT_EQ(Compact([](XMLWriter& w) { w.WriteCData(U8("a<b")); }), "<![CDATA[a<b]]>");
    for (const std::string text : {"a]]>b", "]]>", "x]]>]]>y]]]>", "]]]]>>"}) {
        const std::string written = Compact([&](XMLWriter& w) {
            w.BeginElement(U8("r"));
            w.WriteCData(View(text));
            w.EndElement();
        });
        EXPECT_EQ(Str(SimpleXML::ParseXMLToTree(View(written))->GetValue()), text) << written;
    }
    EXPECT_EQ(Compact([](XMLWriter& w) { w.WriteCData(U8("a]]>b")); }),
              "<![CDATA[a]]]]><![CDATA[>b]]>");
}

TEST(XMLWriter, WritesTreesThatReadBackEqual) {
    const std::string document =
        "<r b=\"&quot;2&quot;\" a=\"x&lt;y\">top&amp;\xc3\xa9<c k=\"\">one</c>"
        "<c><d>&#x01;</d></c>mixed<e></e></r>";
    const auto tree = SimpleXML::ParseXMLToTree(View(document));
    const std::string written = Compact([&](XMLWriter& w) { w.WriteXMLElement(*tree); });
    EXPECT_EQ(written, "<r a=\"x&lt;y\" b=\"&quot;2&quot;\">top&amp;\xc3\xa9mixed<c k=\"\">one</c>"
                       "<c><d>&#x01;</d></c><e></e></r>");
    EXPECT_EQ(*SimpleXML::ParseXMLToTree(View(written)), *tree);
}

TEST(XMLWriter, IndentedTreeOfElementsWithoutText) {
    XMLElement root(U8("r"));
    root.AddChildElement(XMLElement(U8("a"))).AddChildElement(XMLElement(U8("b")));
    const std::string written =
        Written(XMLFormatStyle::Indented, [&](XMLWriter& w) { w.WriteXMLElement(root); });
    EXPECT_EQ(written, "\n<r>\n\t<a>\n\t\t<b></b>\n\t</a>\n</r>");
}
