// The reader's events: tags, attributes, references, CDATA, comments, documents in pieces, the
// forms the system never writes, and recovery after a failing handler.
#include "foundation/formats/xml/SimpleXMLParserPL.h"
#include "foundation/formats/xml/tests/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

// The declaration arrives as a processing instruction whose name keeps its question mark, with its
// attributes read like those of a tag.
TEST(SimpleXMLParserPL, DeclarationAttributesAndText) {
    EXPECT_EQ(
        EventsOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\">t</a>"),
        (Events{"pi ?xml [version=1.0,encoding=UTF-8]", "start a [x=1]", "chars t", "end a"}));
}

// Each reference ends the run of characters before it and comes as an event of its own, even
// "&#65;", which is not decoded.
TEST(SimpleXMLParserPL, ReferencesSplitCharacterData) {
    EXPECT_EQ(
        EventsOf("<a>x&amp;y&#x41;&#65;</a>"),
        (Events{"start a", "chars x", "chars &", "chars y", "chars A", "chars &#65;", "end a"}));
    // Blanks next to a reference stay with the text on their side: "a " before it and " b" after
    // it.
    EXPECT_EQ(EventsOf("<a>a &amp; b</a>"),
              (Events{"start a", "chars a ", "chars &", "chars  b", "end a"}));
}

// A reference and the bytes the reader gives for it; the two are equal where the reader passes the
// reference on.
struct ReferenceCase {
    std::string reference;
    std::string decoded;
};

class ReferenceDecoding : public testing::TestWithParam<ReferenceCase> {};

// The value is in double quotes, so the "&quot;" row also shows that a decoded quote does not end
// the value.
TEST_P(ReferenceDecoding, InTextAndInValues) {
    const ReferenceCase& c = GetParam();
    EXPECT_EQ(EventsOf("<a>" + c.reference + "</a>"),
              (Events{"start a", "chars " + c.decoded, "end a"}));
    EXPECT_EQ(EventsOf("<a v=\"" + c.reference + "\"></a>"),
              (Events{"start a [v=" + c.decoded + "]", "end a"}));
}

// A hexadecimal reference gives one byte: "&#xFF;" is decoded, while "&#x100;" is too large and
// stays text. Leading zeros do not matter, so "&#x0000041;" is still 0x41. The digits may be in
// either case but the "x" must be small. The long run of nines shows that a number too big is
// passed on, not wrapped round to some byte. The NUL needs the counted string constructor, because
// a literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceDecoding,
    testing::Values(ReferenceCase{"&lt;", "<"}, ReferenceCase{"&gt;", ">"},
                    ReferenceCase{"&amp;", "&"}, ReferenceCase{"&quot;", "\""},
                    ReferenceCase{"&#x41;", "A"}, ReferenceCase{"&#x0000041;", "A"},
                    ReferenceCase{"&#xc3;", "\xc3"}, ReferenceCase{"&#xFF;", "\xff"},
                    ReferenceCase{"&#x0;", std::string(1, '\0')},
                    // Passed on unchanged:
                    ReferenceCase{"&apos;", "&apos;"}, ReferenceCase{"&#65;", "&#65;"},
                    ReferenceCase{"&#X41;", "&#X41;"}, ReferenceCase{"&#x100;", "&#x100;"},
                    ReferenceCase{"&#x;", "&#x;"}, ReferenceCase{"&#x4g;", "&#x4g;"},
                    ReferenceCase{"&#x99999999999999999999;", "&#x99999999999999999999;"},
                    ReferenceCase{"&LT;", "&LT;"}, ReferenceCase{"&nbsp;", "&nbsp;"},
                    ReferenceCase{"&;", "&;"}));

// References stand for bytes, not characters, so the two bytes of one character come as two
// events. Written raw, the same bytes stay together in text, names and values.
TEST(SimpleXMLParserPL, MultiByteCharactersPassThrough) {
    EXPECT_EQ(EventsOf("<a>&#xc3;&#xa9;</a>"),
              (Events{"start a", "chars \xc3", "chars \xa9", "end a"}));
    EXPECT_EQ(EventsOf("<\xc3\xa9 \xc3\xa9=\"\xc3\xa9\">\xc3\xa9</\xc3\xa9>"),
              (Events{"start \xc3\xa9 [\xc3\xa9=\xc3\xa9]", "chars \xc3\xa9", "end \xc3\xa9"}));
}

// In the case with two k attributes, the second name keeps the blank before its "=", which is why
// the event reads "k =2".
TEST(SimpleXMLParserPL, AttributeValues) {
    // Single quotes may hold a double quote, and the other way round.
    EXPECT_EQ(EventsOf("<a k='say \"hi\"' j=\"it's\"></a>"),
              (Events{"start a [k=say \"hi\",j=it's]", "end a"}));
    // Duplicates are kept in document order; blanks around "=" are skipped.
    EXPECT_EQ(EventsOf("<a k=\"1\"  k = '2'></a>"), (Events{"start a [k=1,k =2]", "end a"}));
    // Only the blank separates: a tab belongs to the name.
    EXPECT_EQ(EventsOf("<a\tb=\"1\"></a>"), (Events{"start a\tb=\"1\"", "end a"}));
    // Inside quotes neither "<" nor ">" ends the tag, and the reference adds the second "<" of the
    // result.
    EXPECT_EQ(EventsOf("<a v=\"<&lt;>\"></a>"), (Events{"start a [v=<<>]", "end a"}));
}

// The document with the NUL byte is built with its length, 22 bytes, since the literal would
// otherwise be cut at the NUL.
TEST(SimpleXMLParserPL, CDataIsVerbatim) {
    EXPECT_EQ(EventsOf("<a><![CDATA[x]]y]]></a>"), (Events{"start a", "chars x]]y", "end a"}));
    // The section ends at the first "]]>", so of the four brackets the first two are content.
    EXPECT_EQ(EventsOf("<a><![CDATA[<b>&amp;]]]]></a>"),
              (Events{"start a", "chars <b>&amp;]]", "end a"}));
    // An empty section gives no event at all, not an empty "chars".
    EXPECT_EQ(EventsOf("<a><![CDATA[]]></a>"), (Events{"start a", "end a"}));
    // A NUL byte in CDATA content is kept.
    EXPECT_EQ(EventsOf(std::string("<a><![CDATA[x\0y]]></a>", 22)),
              (Events{"start a", "chars " + std::string("x\0y", 3), "end a"}));
}

TEST(SimpleXMLParserPL, CommentsAreSkippedWhole) {
    EXPECT_EQ(EventsOf("<!-- a -- b --><first-name>x</first-name>"),
              (Events{"start first-name", "chars x", "end first-name"}));
    // A ">" needs two dashes before it.
    EXPECT_EQ(EventsOf("<!-- a -> b - > c ---><a></a>"), (Events{"start a", "end a"}));
    // A comment splits the text around it into two events, and the tags within it give none.
    EXPECT_EQ(EventsOf("<a>x<!-- <b></b> -->y</a>"),
              (Events{"start a", "chars x", "chars y", "end a"}));
}

// End tags are not matched against the open element: "b" closes "a" here, and a blank before ">"
// stays in the name. A blank after the "<" of a start tag is dropped.
TEST(SimpleXMLParserPL, EndTagNamesAreTakenAsWritten) {
    EXPECT_EQ(EventsOf("<a></a >"), (Events{"start a", "end a "}));
    EXPECT_EQ(EventsOf("<a></b>"), (Events{"start a", "end b"}));
    EXPECT_EQ(EventsOf("< a></a>"), (Events{"start a", "end a"}));
}

// Text is held back until a tag shows that it is complete, so the two pieces come as one event.
// Text that no tag follows is not reported.
TEST(SimpleXMLParserPL, TrailingTextWaitsForTheNextTag) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(View("<a>tail"));
    EXPECT_EQ(handler.events, (Events{"start a"}));
    parser.Parse(View(" end</a>"));
    EXPECT_EQ(handler.events, (Events{"start a", "chars tail end", "end a"}));
}

// Feeding one byte per call puts a boundary inside each tag, reference, CDATA mark and comment
// mark, so what the parser has read so far must survive from call to call.
TEST(SimpleXMLParserPL, PiecesGiveTheSameEventsAsTheWhole) {
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\"?><r a='1' b=\"x&amp;y\">t&lt;u<c/><![CDATA[d]]>e</c>]]><!-- n "
        "--></r>",
        "<a>x&amp;y&#x41;&#65;</a>",
        "<a k=\"&quot;v&quot;\"><b>\xc3\xa9</b></a>",
    };
    for (const std::string& document : documents) {
        RecordingHandler handler;
        SimpleXMLParserPL parser(handler);
        for (char byte : document)
            parser.Parse(View(std::string(1, byte)));
        EXPECT_EQ(handler.events, EventsOf(document)) << document;
    }
}

TEST(SimpleXMLParserPL, FormsTheSystemNeverWrites) {
    struct Case {
        std::string document;
        Events events;
    };
    // A self-closing tag gives both a start and an end event. An attribute without a quoted value
    // keeps its name with an empty value, so b=1 loses its 1. A "&" that no ";" completes still
    // starts a new run: "x &y " comes as "x " and "&y ".
    const std::vector<Case> cases = {
        {"<a/>", {"start a", "end a"}},
        {"<a b=\"1\"/>", {"start a [b=1]", "end a"}},
        {"<a b=\"1\" / >", {"start a [b=1]", "end a"}},
        {"<a b>x</a>", {"start a [b=]", "chars x", "end a"}},
        {"<a b=>x</a>", {"start a [b=]", "chars x", "end a"}},
        {"<a b=1>x</a>", {"start a [b=]", "chars x", "end a"}},
        {"<a>x &y <b></b></a>", {"start a", "chars x ", "chars &y ", "start b", "end b", "end a"}},
        {"<a v=\"x&y\"></a>", {"start a [v=x&y]", "end a"}},
        {"<!DOCTYPE a><a></a>", {"start a", "end a"}},
        {"<>x</>", {"start ", "chars x", "end "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventsOf(c.document), c.events) << c.document;
}

// Built without a handler, the parser calls its own virtual methods. The count is 2, for a and b;
// the processing instruction is not a start tag.
TEST(SimpleXMLParserPL, SubclassReceivesItsOwnEvents) {
    class Counting : public SimpleXMLParserPL {
    public:
        int starts = 0;
        void StartElement(const UStringRef<UTF8>&, const XMLAttributePointers&) override {
            ++starts;
        }
    };
    Counting parser;
    parser.Parse(View("<a><b></b><?pi?></a>"));
    EXPECT_EQ(parser.starts, 2);
}

TEST(SimpleXMLParserPL, FailingHandlerDropsTheDocument) {
    class Failing : public RecordingHandler {
    public:
        void StartElement(const UStringRef<UTF8>& name,
                          const XMLAttributePointers& attributes) override {
            // Thrown before the base class records anything, so "bad" leaves no event.
            if (Str(name) == "bad") throw std::runtime_error("refused");
            RecordingHandler::StartElement(name, attributes);
        }
    };
    Failing handler;
    SimpleXMLParserPL parser(handler);
    EXPECT_THROW(parser.Parse(View("<a k=\"v\">text<bad x=\"1\">more")), std::runtime_error);
    // The failed document is given up at once, without a reset by the caller.
    EXPECT_EQ(parser.GetState(), SimpleXMLParserPL::State::Text);
    // Removes the events recorded before the throw, so that the next check sees the new document
    // alone. Neither the open a, the attribute x nor the text "more" may show up in it.
    handler.events.clear();
    parser.Parse(View("<c>d</c>"));
    EXPECT_EQ(handler.events, (Events{"start c", "chars d", "end c"}));
}
