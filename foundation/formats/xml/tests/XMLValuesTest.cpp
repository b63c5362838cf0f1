// XMLSave, XMLLoad and their attribute forms for texts, file locations and file names.
#include "foundation/formats/xml/XMLValues.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Saved(const std::string& text) {
    TextCollector collector;
    XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    XMLSave(writer, View(text));
    return collector.Text();
}

// The element <e a="v">text</e>.
XMLElement Element(const std::string& text) {
    XMLElement element(U8("e"));
    element.SetAttribute(U8("a"), U8("v"));
    element.AppendCharacters(View(text));
    return element;
}

// A file name as the file layer shapes it: made from an owned text, read back with NameURef.
class TestFileName {
public:
    explicit TestFileName(AutoUString<UTF8> name) : name_(name.Ref()) {}
    UStringRef<UTF8> NameURef() const { return name_; }

private:
    CopiedUString<UTF8> name_;
};

} // namespace

TEST(XMLSave, ChoosesTheFormOfText) {
    struct Case {
        std::string text;
        std::string saved;
    };
    for (const Case& c : {Case{"a<b", "<![CDATA[a<b]]>"}, Case{"a&b", "<![CDATA[a&b]]>"},
                          Case{"x>", "<![CDATA[x>]]>"}, Case{"a]]>b", "a]]&gt;b"}, Case{"ab", "ab"},
                          Case{"", ""}, Case{"]]", "]]"}})
        EXPECT_EQ(Saved(c.text), c.saved) << c.text;
}

TEST(XMLSave, EveryFormReadsBack) {
    for (const std::string text : {"a<b", "a]]>b<", "plain", "x&amp;y", "\xc3\xa9<\xc3\xa9"}) {
        TextCollector collector;
        XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
        writer.BeginElement(U8("e"));
        XMLSave(writer, View(text));
        writer.EndElement();
        const auto element = SimpleXML::ParseXMLToTree(View(collector.Text()));
        CopiedUString<UTF8> loaded;
        XMLLoad(*element, loaded);
        EXPECT_EQ(Str(loaded), text) << collector.Text();
    }
}

TEST(XMLLoad, TextIntoEveryStringType) {
    const XMLElement element = Element("value");
    AutoUString<UTF8> automatic;
    SharedUString<UTF8> shared;
    CopiedUString<UTF8> copied;
    XMLLoad(element, automatic);
    XMLLoad(element, shared);
    XMLLoad(element, copied);
    EXPECT_EQ(Str(automatic), "value");
    EXPECT_EQ(Str(shared), "value");
    EXPECT_EQ(Str(copied), "value");
    XMLLoad(XMLElement(U8("empty")), copied);
    EXPECT_TRUE(copied.IsEmpty());
}

TEST(XMLLoadAttribute, PresentAndAbsent) {
    const XMLElement element = Element("");
    AutoUString<UTF8> automatic = MakeUString(U8("old"));
    SharedUString<UTF8> shared(U8("old"));
    CopiedUString<UTF8> copied(U8("old"));
    EXPECT_THROW(XMLLoadAttribute(element, U8("b"), automatic), NoSuchAttribute);
    EXPECT_THROW(XMLLoadAttribute(element, U8("b"), shared), NoSuchAttribute);
    EXPECT_THROW(XMLLoadAttribute(element, U8("A"), copied), NoSuchAttribute);
    EXPECT_EQ(Str(automatic), "old");
    EXPECT_EQ(Str(shared), "old");
    EXPECT_EQ(Str(copied), "old");
    XMLLoadAttribute(element, U8("a"), automatic);
    XMLLoadAttribute(element, U8("a"), shared);
    XMLLoadAttribute(element, U8("a"), copied);
    EXPECT_EQ(Str(automatic), "v");
    EXPECT_EQ(Str(shared), "v");
    EXPECT_EQ(Str(copied), "v");
}

TEST(XMLSaveAttribute, EveryStringType) {
    TextCollector collector;
    XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    writer.BeginElement(U8("e"));
    XMLSaveAttribute(writer, U8("a"), U8("1<"));
    XMLSaveAttribute(writer, U8("b"), MakeUString(U8("2")));
    XMLSaveAttribute(writer, U8("c"), SharedUString<UTF8>(U8("3")));
    XMLSaveAttribute(writer, U8("d"), CopiedUString<UTF8>(U8("4")));
    writer.EndElement();
    EXPECT_EQ(collector.Text(), "<e a=\"1&lt;\" b=\"2\" c=\"3\" d=\"4\"></e>");
}

TEST(XMLSave, FileLocationsAndNamesRoundTrip) {
    TextCollector collector;
    XMLWriter writer(collector, XMLFormatStyle(XMLFormatStyle::Compact));
    writer.BeginElement(U8("r"));
    writer.BeginElement(U8("location"));
    XMLSave(writer, FileLocation(U8("/var/opt/a&b/<x>")));
    writer.EndElement();
    writer.BeginElement(U8("name"));
    XMLSave(writer, TestFileName(MakeUString(U8("caf\xc3\xa9.txt"))));
    writer.EndDocument(XMLWriter::NoFinalLineBreak);

    const auto root = SimpleXML::ParseXMLToTree(View(collector.Text()));
    FileLocation location;
    XMLLoad(root->GetChildElement(U8("location")), location);
    EXPECT_EQ(Str(location.PathRef()), "/var/opt/a&b/<x>");
    TestFileName name(MakeUString(U8("")));
    XMLLoad(root->GetChildElement(U8("name")), name);
    EXPECT_EQ(Str(name.NameURef()), "caf\xc3\xa9.txt");
}
