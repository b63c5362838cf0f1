// XMLWriterPL: name checks and their messages, the ASCII-only character data, comments that
// cannot end early, the compliance-file layout, and the attribute list it takes.
#include "foundation/formats/xml/XMLWriterPL.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Attribute = Pair<CopiedUString<UTF8>, CopiedUString<UTF8>>;

Attribute MakeAttribute(const std::string& name, const std::string& value) {
    return Attribute{CopiedUString<UTF8>(View(name)), CopiedUString<UTF8>(View(value))};
}

std::string Written(std::uint32_t mode, const std::function<void(XMLWriterPL&)>& write) {
    LineCollector collector;
    XMLWriterPL writer(collector, XMLFormatStyle(mode));
    write(writer);
    return collector.text;
}

std::string Compact(const std::function<void(XMLWriterPL&)>& write) {
    return Written(XMLFormatStyle::Compact, write);
}

} // namespace

TEST(XMLWriterPL, HighBytesBecomeReferencesThatReadBack) {
    EXPECT_EQ(Compact([](XMLWriterPL& w) { w.WriteString(U8("\xc3\xa9")); }), "&#xc3;&#xa9;");
    EXPECT_EQ(Compact([](XMLWriterPL& w) { w.WriteString(U8("a<b>&c\td")); }),
              "a&lt;b&gt;&amp;c\td");
    const std::string text = "caf\xc3\xa9 <&> \xe2\x82\xac\nline\r\n";
    const std::string written = Compact([&](XMLWriterPL& w) {
        w.BeginElement(U8("r"));
        w.WriteString(View(text));
        w.EndElement();
    });
    EXPECT_EQ(written.find('\n'), std::string::npos) << written;
    EXPECT_EQ(Str(SimpleXML::ParseXMLToTree(View(written))->GetValue()), text);
}

TEST(XMLWriterPL, InvalidElementNameThrowsBeforeWriting) {
    LineCollector collector;
    XMLWriterPL writer(collector, XMLFormatStyle(XMLFormatStyle::Indented));
    writer.BeginDocument(U8("root"), U8("UTF-8"));
    const std::string before = collector.text;
    try {
        writer.BeginElement(U8("1a"));
        FAIL() << "no exception";
    } catch (const InvalidXMLElementName& error) {
        EXPECT_EQ(Str(error.uwhat()), "Unable to write XML element with invalid element name '1a'");
    }
    EXPECT_EQ(collector.text, before);
}

TEST(XMLWriterPL, InvalidAttributeNameThrowsBeforeWriting) {
    XMLAttributeList attributes;
    attributes.Append(MakeAttribute("good", "1"));
    attributes.Append(MakeAttribute("bad name", "2"));
    LineCollector collector;
    XMLWriterPL writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    try {
        writer.BeginElement(U8("e"), attributes);
        FAIL() << "no exception";
    } catch (const InvalidXMLAttributeName& error) {
        EXPECT_EQ(Str(error.uwhat()),
                  "Unable to write XML element 'e' with invalid attribute name 'bad name'");
    }
    EXPECT_EQ(collector.text, "");
}

TEST(XMLWriterPL, ValidNames) {
    for (const char* name : {"a", "_", ":", "Ab9.-_:", "x\xb7", "first-name", "ns:tag"})
        EXPECT_TRUE(XMLWriterPL::IsValidName(EncodingCast<UStringRef<UTF8>>(name))) << name;
    for (const char* name :
         {"", "1a", "-a", ".a", "\xb7", "a b", "a>", "a/", "\xc3\xa9", "a\xc3\xa9", "a\t", "a=b"})
        EXPECT_FALSE(XMLWriterPL::IsValidName(EncodingCast<UStringRef<UTF8>>(name))) << name;
}

TEST(XMLWriterPL, ComplianceFileLayout) {
    XMLAttributeList attributes;
    attributes.Append(MakeAttribute("version", "2"));
    attributes.Append(MakeAttribute("note", "a\"b<c>&\nd"));
    const std::string written = Written(XMLFormatStyle::Indented, [&](XMLWriterPL& w) {
        w.BeginDocument(U8("Request"), attributes, NullOr<UStringRef<UTF8>>(U8("UTF-8")));
        w.BeginElement(U8("Item"));
        w.WriteString(U8("one"));
        w.EndElement();
        w.BeginElement(U8("Group"));
        w.BeginElement(U8("Item"));
        w.EndElement();
        w.EndElement();
        w.WriteString(U8("after"));
        w.EndDocument();
    });
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Request version=\"2\" note=\"a&quot;b&lt;c&gt;&amp;&#x0a;d\">\n"
                       "\t<Item>one</Item>\n"
                       "\t<Group>\n"
                       "\t\t<Item></Item>\n"
                       "\t</Group>\n"
                       "after</Request>");
    const auto tree = SimpleXML::ParseXMLToTree(View(written));
    EXPECT_EQ(Str(tree->GetAttribute("note")), "a\"b<c>&\nd");
}

TEST(XMLWriterPL, DeclarationWithoutEncoding) {
    EXPECT_EQ(Compact([](XMLWriterPL& w) { w.BeginDocument(U8("r"), U8("")); }),
              "<?xml version=\"1.0\"?><r>");
    EXPECT_EQ(Compact([](XMLWriterPL& w) {
                  w.BeginDocument(U8("r"), XMLWriterPL::m_emptyAttributeList, {});
              }),
              "<?xml version=\"1.0\"?><r>");
}

TEST(XMLWriterPL, CommentCannotEndEarly) {
    for (const std::string text : {"a-->b", "--", "--->", "x- -y", "-->", "- - > -- >"}) {
        const std::string written = Compact([&](XMLWriterPL& w) {
            w.BeginElement(U8("r"));
            w.WriteComment(View(text));
            w.BeginElement(U8("after"));
            w.EndElement();
            w.EndElement();
        });
        const std::string body = written.substr(written.find("<!--") + 4);
        // The only "--" is the one of the closing " -->".
        EXPECT_EQ(body.find("--"), body.find(" -->") + 1) << written;
        const auto tree = SimpleXML::ParseXMLToTree(View(written));
        EXPECT_EQ(Str(tree->GetValue()), "") << written;
        EXPECT_TRUE(tree->HasChildElement(U8("after"))) << written;
    }
    EXPECT_EQ(Compact([](XMLWriterPL& w) { w.WriteComment(U8("a-->b")); }), "<!-- a- ->b -->");
}

TEST(XMLWriterPL, MultiLineCommentGetsLinesOfItsOwn) {
    EXPECT_EQ(Written(XMLFormatStyle::Indented,
                      [](XMLWriterPL& w) {
                          w.BeginElement(U8("r"));
                          w.WriteComment(U8("one\r\ntwo\nthree"));
                          w.EndElement();
                      }),
              "\n<r>\n<!-- \none\ntwo\nthree\n --></r>");
    // A line feed as the very first byte does not count.
    EXPECT_EQ(Compact([](XMLWriterPL& w) { w.WriteComment(U8("\nx")); }), "<!-- \nx -->");
}

TEST(XMLWriterPL, TextAfterEndTagStartsANewLine) {
    EXPECT_EQ(Written(XMLFormatStyle::LineBreaks,
                      [](XMLWriterPL& w) {
                          w.BeginElement(U8("r"));
                          w.BeginElement(U8("a"));
                          w.EndElement();
                          w.WriteString(U8("t"));
                          w.EndElement();
                          w.EndElement();
                          w.EndDocument();
                      }),
              "\n<r>\n<a></a>\nt</r>");
}

TEST(XMLWriterPL, EndDocumentClosesEveryElement) {
    LineCollector collector;
    XMLWriterPL writer(collector, XMLFormatStyle(XMLFormatStyle::Indented));
    writer.BeginDocument(U8("a"), U8(""));
    writer.BeginElement(U8("b"));
    writer.BeginElement(U8("c"));
    writer.EndDocument();
    EXPECT_EQ(collector.text, "<?xml version=\"1.0\"?>\n<a>\n\t<b>\n\t\t<c></c>\n\t</b>\n</a>");
    EXPECT_TRUE(collector.started);
    EXPECT_TRUE(collector.ended);
}

TEST(ListPL, EnumerationWithItsCursor) {
    ListPL<int> list;
    list.Append(1);
    list.Append(2);
    const ListPL<int>& constant = list;
    constant.ResetEnum();
    ASSERT_TRUE(constant.IsNext());
    EXPECT_EQ(constant.GetNext(), 1);
    EXPECT_EQ(constant.GetNext(), 2);
    EXPECT_FALSE(constant.IsNext());
    EXPECT_THROW(constant.GetNext(), NoMoreItemsException);
    EXPECT_EQ(Str(NoMoreItemsException().uwhat()), "NoMoreItemsException");
    constant.ResetEnum();
    EXPECT_EQ(constant.GetNext(), 1);
    const ListPL<int> copy = list;
    EXPECT_EQ(copy.GetNext(), 1);
}
