// The element trees: XMLTreeParserPL with node reuse, XMLElementPL lookups, the SAX layer,
// ParseXMLToTree and XMLElement.
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/formats/xml/XMLTreeParserPL.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"
#include "foundation/io/fileerrors/FormatError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> NamesOf(XMLElementPL::ElementList& children) {
    std::vector<std::string> names;
    for (const XMLElementPL& child : children)
        names.push_back(Str(child.GetName()));
    return names;
}

std::unique_ptr<XMLElement> Tree(const std::string& document) {
    return SimpleXML::ParseXMLToTree(View(document));
}

} // namespace

TEST(XMLTreeParserPL, TextOfAnElementJoinsItsPieces) {
    XMLTreeParserPL parser;
    parser.Parse(View("<a>x&amp;y&#x41;&#65;</a>"));
    EXPECT_EQ(Str(parser.GetRoot().GetName()), "a");
    EXPECT_EQ(Str(parser.GetRoot().GetText()), "x&yA&#65;");
}

TEST(XMLTreeParserPL, BuildsNestedElementsWithAttributes) {
    XMLTreeParserPL parser;
    parser.Parse(View("<?xml version=\"1.0\"?>lost<r id=\"7\">a<x k=\"1\">b</x>c<y/></r>"));
    XMLElementPL& root = parser.GetRoot();
    EXPECT_EQ(Str(root.GetText()), "ac");
    EXPECT_EQ(Str(root.GetAttribute(U8("id"))), "7");
    XMLElementPL::ElementList& children = root.GetElementList();
    ASSERT_EQ(NamesOf(children), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Str(children.front().GetText()), "b");
    EXPECT_EQ(Str(children.front().GetAttribute(U8("k"))), "1");
}

TEST(XMLTreeParserPL, ReusesNodesForTheNextDocument) {
    XMLTreeParserPL parser;
    parser.Parse(View("<r><x a=\"1\">t</x><y></y></r>"));
    const XMLElementPL* first = &parser.GetRoot().GetElementList().front();

    parser.Parse(View("<r><z></z></r>"));
    XMLElementPL::ElementList& children = parser.GetRoot().GetElementList();
    ASSERT_EQ(NamesOf(children), (std::vector<std::string>{"z"}));
    EXPECT_EQ(&children.front(), first);
    // The reused node lost the old name, attributes and text.
    EXPECT_FALSE(children.front().HasAttribute(U8("a")));
    EXPECT_EQ(Str(children.front().GetText()), "");
}

TEST(XMLTreeParserPL, GrowsWhenTheNextDocumentIsLonger) {
    XMLTreeParserPL parser;
    parser.Parse(View("<r><x><p></p></x></r>"));
    parser.Parse(View("<r><x></x><y><q></q></y></r>"));
    XMLElementPL::ElementList& children = parser.GetRoot().GetElementList();
    ASSERT_EQ(NamesOf(children), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(children.front().GetElementList().empty());
    EXPECT_EQ(NamesOf(children.back().GetElementList()), std::vector<std::string>{"q"});
}

TEST(XMLElementPL, AttributeLookupIgnoresAsciiCase) {
    const XMLAttributePair attributes[] = {
        {SharedUString<UTF8>(U8("Name")), SharedUString<UTF8>(U8("first"))},
        {SharedUString<UTF8>(U8("NAME")), SharedUString<UTF8>(U8("second"))},
    };
    const XMLElementPL element(U8("e"), attributes);
    EXPECT_TRUE(element.HasAttribute(U8("name")));
    EXPECT_EQ(Str(element.GetAttribute(U8("nAmE"))), "first");
    EXPECT_FALSE(element.HasAttribute(U8("nam")));
    EXPECT_TRUE(element.GetAttribute(U8("other")).IsEmpty());
}

TEST(XMLElementPL, CopiesAreDeepAndIndependent) {
    XMLElementPL element(U8("e"), std::span<const XMLAttributePair>());
    element.AddChildElement(XMLElementPL(U8("c"), std::span<const XMLAttributePair>()))
        .AppendText(U8("t"));
    XMLElementPL copy = element;
    copy.GetElementList().front().AppendText(U8("u"));
    EXPECT_EQ(Str(element.GetElementList().front().GetText()), "t");
    EXPECT_EQ(Str(copy.GetElementList().front().GetText()), "tu");
}

TEST(ParseXMLToTree, RootAttributesValueAndChildren) {
    const auto root = Tree("<?xml version=\"1.0\"?><r b=\"2\" a=\"1\" a=\"3\">x<c>1</c>y<c>2</c>"
                           "<d></d></r>");
    EXPECT_EQ(Str(root->GetName()), "r");
    EXPECT_EQ(Str(root->GetValue()), "xy");
    // Ordered by name; the later of two equal names wins.
    std::vector<std::string> attributes;
    for (const auto& [name, value] : root->GetAttributes())
        attributes.push_back(Str(name) + "=" + Str(value));
    EXPECT_EQ(attributes, (std::vector<std::string>{"a=3", "b=2"}));
    ASSERT_EQ(root->Children().size(), 3u);
    EXPECT_EQ(Str(root->GetChildElement(U8("c")).GetValue()), "1");
    EXPECT_TRUE(root->HasChildElement(U8("d")));
    EXPECT_FALSE(root->HasChildElement(U8("C")));
}

TEST(ParseXMLToTree, ValueKeepsTextAndWhiteSpace) {
    EXPECT_EQ(Str(Tree("<a>x&amp;y&#x41;&#65;</a>")->GetValue()), "x&yA&#65;");
    EXPECT_EQ(Str(Tree("<a>\n\t <b></b>\n</a>")->GetValue()), "\n\t \n");
}

TEST(ParseXMLToTree, LastTopLevelElementIsTheRoot) {
    EXPECT_EQ(Str(Tree("<a></a><b></b>")->GetName()), "b");
}

TEST(ParseXMLToTree, TextWithoutStartTagIsFormatError) {
    for (const char* text : {"just text", "", "<?xml version=\"1.0\"?>", "<!-- <a></a> -->",
                             "<!DOCTYPE a>", "</a>", "<a", "<![CDATA[<a></a>]]>"})
        EXPECT_THROW(Tree(text), FormatError) << text;
}

TEST(SAXParser, HasUTF8Encoding) {
    struct Case {
        const char* name;
        const char* value;
        bool utf8;
    };
    for (const Case& c : {Case{"encoding", "UTF-8", true}, Case{"ENCODING", "utf-8", true},
                          Case{"encoding", "UTF8", false}, Case{"encoding", "ISO-8859-1", false},
                          Case{"encodings", "UTF-8", false}}) {
        const XMLAttributePair version{SharedUString<UTF8>(U8("version")),
                                       SharedUString<UTF8>(U8("1.0"))};
        const XMLAttributePair pair{SharedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(c.name)),
                                    SharedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(c.value))};
        EXPECT_EQ(SimpleXML::SAXParser::HasUTF8Encoding({&version, &pair}), c.utf8)
            << c.name << "=" << c.value;
    }
    EXPECT_FALSE(SimpleXML::SAXParser::HasUTF8Encoding({}));
}

TEST(SAXParser, PassesEventsWithoutEndNamesOrInstructions) {
    class Recorder : public XMLReceiver {
    public:
        std::vector<std::string> events;
        void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& map) override {
            events.push_back("start " + Str(name) + " " + std::to_string(map.size()));
        }
        void EndElement() override { events.push_back("end"); }
        void Characters(const UStringRef<UTF8>& text) override {
            events.push_back("chars " + Str(text));
        }
    };
    Recorder recorder;
    SimpleXML::SAXParser parser(recorder);
    parser.Parse(View("<?xml version=\"1.0\"?><a x=\"1\" y=\"2\" x=\"3\">t</b>"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start a 2", "chars t", "end"}));
}

TEST(XMLElement, LookupsAndTheirFailures) {
    XMLElement element(U8("e"));
    element.SetAttribute(U8("k"), U8("1"));
    element.SetAttribute(U8("k"), U8("2"));
    element.AddChildElement(XMLElement(U8("c"))).AppendCharacters(U8("first"));
    element.AddChildElement(XMLElement(U8("c"))).AppendCharacters(U8("second"));

    EXPECT_TRUE(element.HasAttribute("k"));
    EXPECT_FALSE(element.HasAttribute(U8("K")));
    EXPECT_EQ(Str(element.GetAttribute("k")), "2");
    EXPECT_THROW(element.GetAttribute(U8("K")), NoSuchAttribute);
    EXPECT_THROW(element.GetAttribute("missing"), NoSuchAttribute);

    EXPECT_TRUE(element.HasChildren());
    EXPECT_EQ(Str(element.GetChildElement(U8("c")).GetValue()), "first");
    EXPECT_THROW(element.GetChildElement(U8("d")), NoSuchChildElement);
    EXPECT_STREQ(NoSuchChildElement().what(), "NoSuchChildElement");
    EXPECT_STREQ(NoSuchAttribute().what(), "NoSuchAttribute");
}

TEST(XMLElement, AttributesOrderByBytes) {
    XMLElement element(U8("e"));
    for (const char* name : {"b", "a\xc3\xa9", "B", "a", "ab"})
        element.SetAttribute(EncodingCast<UStringRef<UTF8>>(name), U8(""));
    std::vector<std::string> names;
    for (const auto& [name, value] : element.GetAttributes())
        names.push_back(Str(name));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "a\xc3\xa9", "b"}));
}

TEST(XMLElement, NameFromLocalText) {
    EXPECT_EQ(Str(XMLElement("local").GetName()), "local");
    EXPECT_EQ(XMLElement().GetValue().SizeInUnits(), 0u);
    EXPECT_FALSE(XMLElement().HasChildren());
}
