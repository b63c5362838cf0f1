// Documents of the user-interface channel: the exact layout of a written message, the text forms
// of fields as they are read (booleans, numbers, optional fields, escaping, the last element of a
// name), the pre-sets of the agent's reading, the walk over several messages and unknown names,
// the history batches and the test for a report of the application's state. Run under "C" and
// "C.UTF-8".
#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/tests/MessagesTestSupport.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <string>

using namespace uimessagestests;

namespace {

// Checks the channel's XML from both sides, as text that is written and as text that is read.
// Written turns a message into its complete document, while Received and ReceivedOne decode a
// document into message variants, so a test can compare exact text, feed in hand-made text, or
// send a message through both directions. UIDocument and ClientDocument supply the document around
// a fragment, for messages to the agent and from it. The tests share no changing state and can run
// in any order.
const std::string cDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class UIDocuments : public UnderLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, UIDocuments, ::testing::Values("C", "C.UTF-8"));

// Returns the whole document as a std::string, with declaration, root and white space, so that
// tests can compare it exactly or search it for a fragment.
template <class M>
std::string Written(const M& message) {
    return Str(ConvertToXML(message).Ref());
}

} // namespace

// Compares the complete text, so a change in field order, indentation or line ends fails here.
// Each level is indented by one more tab, a Deleted field that was not set is still written as
// false, and no line break follows the root's closing tag.
TEST_P(UIDocuments, ARemoveRequestIsWrittenExactly) {
    RemoveRequest request;
    request.removeType = RemoveType::Action;
    request.id = 12;
    EXPECT_EQ(Written(request),
              cDeclaration + "\n<ClientToUI>\n\t<RemoveRequest>\n\t\t<RemoveType>Action</"
                             "RemoveType>\n\t\t<ID>12</ID>\n\t\t<Deleted>false</Deleted>\n\t</"
                             "RemoveRequest>\n</ClientToUI>");
}

// An element without content opens and closes on one line and is not shortened to a self-closing
// tag. The root depends on the message's direction: the two mode messages go out under ClientToUI,
// the application state under UIToClient.
TEST_P(UIDocuments, MessagesWithoutFieldsAreAnEmptyElement) {
    EXPECT_EQ(Written(QuietModeEnd()),
              cDeclaration + "\n<ClientToUI>\n\t<QuietModeEnd></QuietModeEnd>\n</ClientToUI>");
    EXPECT_EQ(Written(PowerSaveModeStart()),
              cDeclaration +
                  "\n<ClientToUI>\n\t<PowerSaveModeStart></PowerSaveModeStart>\n</ClientToUI>");
    EXPECT_EQ(Written(ChildUIAppState{true}),
              cDeclaration + "\n<UIToClient>\n\t<ChildUIAppState>\n\t\t<failed>true</failed>\n\t</"
                             "ChildUIAppState>\n</UIToClient>");
}

TEST_P(UIDocuments, BooleansAreFalseOnlyForZeroAndFalse) {
    // The comparison is exact, with no trimming and no folding of case, so "False" and " false"
    // both count as true, and so does an empty element. The field starts as false, so each true
    // result shows that the element was really read.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"false", false}, {"0", false}, {"False", true},
        {"", true},     {"yes", true},    {"1", true},  {" false", true},
    };
    for (const auto& [text, expected] : cases) {
        const auto taken = ReceivedOne<ActionTaken, UIToClientMessage>(UIDocument(
            std::string("<ActionTaken><IsCancel>") + text + "</IsCancel></ActionTaken>"));
        EXPECT_EQ(taken.isCancel, expected) << "'" << text << "'";
    }
}

TEST_P(UIDocuments, TheLastElementOfANameWins) {
    // The second ID replaces the first, giving 7. The unknown element and the loose text between
    // them are passed over without an error.
    const auto taken = ReceivedOne<ActionTaken, UIToClientMessage>(
        UIDocument("<ActionTaken><ID>5</ID><Other>x</Other>text<ID>7</ID></ActionTaken>"));
    EXPECT_EQ(taken.id, 7u);
    // Names are compared exactly: "id" is another field.
    EXPECT_EQ((ReceivedOne<ActionTaken, UIToClientMessage>(
                   UIDocument("<ActionTaken><id>5</id></ActionTaken>"))
                   .id),
              0u);
}

TEST_P(UIDocuments, NumbersAreDigitsWithinTheirWidth) {
    // TryCount is a 16-bit field in a nested record, so this also shows that a width error inside
    // a record reaches the caller. 65535 is the largest value that fits, and 65536 must be
    // refused, not wrapped to 0.
    const auto history = [](const std::string& tryCount) {
        return UIDocument("<RequestActionHistory><ProgressID><ID>3</ID><TryCount>" + tryCount +
                          "</TryCount></ProgressID></RequestActionHistory>");
    };
    EXPECT_EQ((ReceivedOne<RequestActionHistory, UIToClientMessage>(history("65535"))
                   .progressID.tryCount),
              65535u);
    EXPECT_THROW(Received<UIToClientMessage>(history("65536")), NumeralTooLarge);
    const auto taken = [](const std::string& id) {
        return UIDocument("<ActionTaken><ID>" + id + "</ID></ActionTaken>");
    };
    // An unsigned field takes digits alone. A leading space, a plus sign and an empty element are
    // refused, so an empty ID is an error, while a missing one leaves the field at 0.
    EXPECT_THROW(Received<UIToClientMessage>(taken(" 12")), NotANumeral);
    EXPECT_THROW(Received<UIToClientMessage>(taken("")), NotANumeral);
    EXPECT_THROW(Received<UIToClientMessage>(taken("+12")), NotANumeral);
    // This is 2^64, one more than the field can hold. The next check reads the largest value that
    // fits.
    EXPECT_THROW(Received<UIToClientMessage>(taken("18446744073709551616")), NumeralTooLarge);
    EXPECT_EQ((ReceivedOne<ActionTaken, UIToClientMessage>(taken("18446744073709551615")).id),
              18446744073709551615u);
    const auto error = [](const std::string& code) {
        return UIDocument("<ClientUIErrorMessage><ErrorCode>" + code +
                          "</ErrorCode></ClientUIErrorMessage>");
    };
    // This is 2^32, the first value too large for the 32-bit error code.
    EXPECT_THROW(Received<UIToClientMessage>(error("4294967296")), NumeralTooLarge);
    const auto ready = [](const std::string& pid) {
        return UIDocument("<ReadyForData><ClientUIPid>" + pid + "</ClientUIPid></ReadyForData>");
    };
    EXPECT_EQ((ReceivedOne<ReadyForData, UIToClientMessage>(ready("-42")).clientUIPid), -42);
    // The signed reader accepts a leading plus sign, which the unsigned reader refuses above.
    EXPECT_EQ((ReceivedOne<ReadyForData, UIToClientMessage>(ready("+42")).clientUIPid), 42);
    // This is 2^63, one more than the largest signed 64-bit value.
    EXPECT_THROW(Received<UIToClientMessage>(ready("9223372036854775808")), NumeralTooLarge);
}

TEST_P(UIDocuments, OptionalFieldsAreWrittenOnlyWhenPresent) {
    ActionTaken taken;
    EXPECT_EQ(Written(taken).find("Originator"), std::string::npos);
    // A present but empty text differs from an absent one. It is written as an empty element and
    // must come back as present and empty, so a receiver can tell the two apart.
    taken.originator = CopiedUString<UTF8>();
    const std::string written = Written(taken);
    EXPECT_NE(written.find("\n\t\t<Originator></Originator>\n"), std::string::npos) << written;
    const auto read = ReceivedOne<ActionTaken, UIToClientMessage>(written);
    ASSERT_TRUE(read.originator);
    EXPECT_TRUE(read.originator->IsEmpty());
    // Absent in the document: absent in the message.
    EXPECT_FALSE(
        (ReceivedOne<ActionTaken, UIToClientMessage>(UIDocument("<ActionTaken></ActionTaken>"))
             .originator));

    ActionRequest request;
    EXPECT_EQ(Written(request).find("Deadline"), std::string::npos);
    // A request without a deadline is sent through both directions, to show that the missing
    // element does not come back as some default time.
    const auto back = ReceivedOne<ActionRequest, ClientToUIMessage>(Written(request));
    EXPECT_FALSE(back.Deadline());
    // Leaving out one flag neither fails nor disturbs the other: ForceRun is read as true while
    // the missing flag still tests as false.
    const auto noFlag = ReceivedOne<ActionRequest, ClientToUIMessage>(
        ClientDocument("<ActionRequest><ForceRun>true</ForceRun></ActionRequest>"));
    EXPECT_TRUE(noFlag.forceRun);
    EXPECT_FALSE(noFlag.useCannedStrings);
}

TEST_P(UIDocuments, TextIsCDataUnlessItHoldsTheEndOfOne) {
    const auto written = [](const char* text) {
        UILogMessage log;
        log.message = EncodingCast<UStringRef<UTF8>>(text);
        return Written(log);
    };
    // Markup characters alone are kept as they are inside a CDATA section.
    EXPECT_NE(written("a<b").find("<Message><![CDATA[a<b]]></Message>"), std::string::npos);
    // The characters "]]>" would end a CDATA section early, so this text is written as escaped
    // character data instead.
    EXPECT_NE(written("a]]>b<c").find("<Message>a]]&gt;b&lt;c</Message>"), std::string::npos);
    EXPECT_NE(written("line one\nline two").find("<Message>line one\nline two</Message>"),
              std::string::npos);
    // Whichever form the writer picked, the reader must give back the same text. The ampersand
    // case is checked only here, without fixing its written form.
    for (const char* text : {"a<b", "a]]>b<c", "x & y", "line one\nline two", "plain"}) {
        const auto read = ReceivedOne<UILogMessage, UIToClientMessage>(written(text));
        EXPECT_EQ(Str(read.message.Ref()), text);
    }
}

TEST_P(UIDocuments, TheAgentPresetsReadyForDataAndActivityTracking) {
    // One element is given and four are missing. The given one replaces its pre-set value, 1
    // becoming 4, and the others keep the values of ForReading. A default-constructed message
    // would show 0 for the versions instead.
    const auto ready = ReceivedOne<ReadyForData, UIToClientMessage>(
        UIDocument("<ReadyForData><ProtocolVersionMax>4</ProtocolVersionMax></ReadyForData>"));
    EXPECT_EQ(ready.protocolVersionMin, 1u);
    EXPECT_EQ(ready.protocolVersionMax, 4u);
    EXPECT_EQ(ready.newProtocolVersionMin, 1u);
    EXPECT_EQ(ready.newProtocolVersionMax, 1u);
    EXPECT_EQ(ready.clientUIPid, 0);
    // The kind tells the two starting points apart: 101 comes from ForReading, while a
    // default-constructed message holds 0.
    const auto activity = ReceivedOne<ActivityTracking, UIToClientMessage>(
        UIDocument("<ActivityTracking></ActivityTracking>"));
    EXPECT_EQ(activity.eventTime, TimeInterval());
    EXPECT_EQ(activity.eventType, 101u);
    // Others are not pre-set.
    EXPECT_FALSE(
        (ReceivedOne<ActionTaken, UIToClientMessage>(UIDocument("<ActionTaken></ActionTaken>"))
             .isOffer));
}

// Unlike most field names here, this one begins with a small letter. "Visible" is just an unknown
// child to the reader, so it is skipped without an error and the field stays false. Changing the
// case on one side only would lose the value silently.
TEST_P(UIDocuments, VisibilityIsReadFromTheLowerCaseElementOnly) {
    EXPECT_FALSE(
        (ReceivedOne<ClientUIVisibility, UIToClientMessage>(
             UIDocument("<ClientUIVisibility><Visible>true</Visible></ClientUIVisibility>"))
             .visible));
    EXPECT_TRUE((ReceivedOne<ClientUIVisibility, UIToClientMessage>(
                     UIDocument("<ClientUIVisibility><visible>true</visible></ClientUIVisibility>"))
                     .visible));
}

TEST_P(UIDocuments, AnUnknownRemoveTypeIsAll) {
    // An unknown word does not throw but falls back to All. The match is exact: "action" fails on
    // its case, and the last entry fails because a further non-ASCII character follows a known
    // word.
    for (const auto& [text, kind] :
         {std::pair{"Action", RemoveType::Action}, std::pair{"Offer", RemoveType::Offer},
          std::pair{"Message", RemoveType::Message}, std::pair{"All", RemoveType::All},
          std::pair{"action", RemoveType::All}, std::pair{"Everything", RemoveType::All},
          std::pair{"Action\xC3\xA9", RemoveType::All}}) {
        const auto request = ReceivedOne<RemoveRequest, ClientToUIMessage>(ClientDocument(
            std::string("<RemoveRequest><RemoveType>") + text + "</RemoveType></RemoveRequest>"));
        EXPECT_EQ(request.removeType, kind) << text;
    }
}

// This type's element name differs from its C++ name. The element name is what both programs agree
// on, so renaming the type must not change the document.
TEST_P(UIDocuments, AnOfferTravelsAsOfferAvailable) {
    OfferNotification offer;
    offer.id = 9;
    const std::string written = Written(offer);
    EXPECT_NE(written.find("\n\t<OfferAvailable>"), std::string::npos);
    EXPECT_EQ(written.find("OfferNotification"), std::string::npos);
    EXPECT_EQ((ReceivedOne<OfferNotification, ClientToUIMessage>(written).id), 9u);
    // A receiver that looks for the type's name sees nothing.
    EXPECT_TRUE(Received<ClientToUIMessage>(
                    ClientDocument("<OfferNotification><ID>9</ID></OfferNotification>"))
                    .empty());
}

TEST_P(UIDocuments, EveryMessageElementIsHandledInOrderWhateverTheRoot) {
    // The root's name is not checked. The unknown element is skipped together with its ID, which
    // must not end up in a neighbouring message, and the two known messages arrive in document
    // order.
    const std::string document =
        "<?xml version=\"1.0\"?><Anything><RemindInterval><TimeInterval>PT5M</TimeInterval>"
        "</RemindInterval><Unknown><ID>1</ID></Unknown><ActionTaken><ID>4</ID></ActionTaken>"
        "</Anything>";
    const auto messages = Received<UIToClientMessage>(document);
    ASSERT_EQ(messages.size(), 2u);
    // PT5M is the XML duration for five minutes.
    EXPECT_EQ(std::get<RemindInterval>(messages[0]).timeInterval, TimeInterval::Minute() * 5);
    EXPECT_EQ(std::get<ActionTaken>(messages[1]).id, 4u);
}

// Messages are handed over one at a time as they are decoded, not collected first. The unreadable
// time in the second message throws, so the handler has already acted on ID 1 and never sees ID 3.
// A caller that catches the error must expect the earlier messages to have taken effect.
TEST_P(UIDocuments, AFieldThatCannotBeReadEndsTheWalkAfterTheMessagesBeforeIt) {
    std::vector<std::uint64_t> handled;
    const auto root = Parse(UIDocument("<ActionTaken><ID>1</ID></ActionTaken>"
                                       "<RemindTime><TimeObject>someday</TimeObject></RemindTime>"
                                       "<ActionTaken><ID>3</ID></ActionTaken>"));
    EXPECT_ANY_THROW(ReadUIMessages<UIToClientMessage>(
        *root, [&](UIToClientMessage&& m) { handled.push_back(std::get<ActionTaken>(m).id); }));
    EXPECT_EQ(handled, std::vector<std::uint64_t>{1});
    // A duration in years is well-formed XML Schema text, yet the reader refuses it, and its error
    // passes through the message walk unchanged.
    EXPECT_THROW(Received<UIToClientMessage>(UIDocument(
                     "<RemindInterval><TimeInterval>P1Y</TimeInterval></RemindInterval>")),
                 XMLDurationError);
}

TEST_P(UIDocuments, AProgressNotificationWithoutOptionalDataHoldsThreeFields) {
    // The empty braces give a status with none of its optional parts set. The status is a record
    // and not an optional field, so its element is still written, with nothing inside.
    const std::string written = Written(ProgressNotification(ProgressID(8, 2), true, {}));
    EXPECT_EQ(written,
              cDeclaration +
                  "\n<ClientToUI>\n\t<ProgressNotification>\n\t\t<ProgressID>\n\t\t\t<ID>8</"
                  "ID>\n\t\t\t<TryCount>2</TryCount>\n\t\t</ProgressID>\n\t\t<IsOffer>true</"
                  "IsOffer>\n\t\t<Status></Status>\n\t</ProgressNotification>\n</"
                  "ClientToUI>");
}

TEST_P(UIDocuments, HistoryRangesComeInBatchesOfAHundred) {
    std::vector<ProgressNotification> notifications;
    // The IDs run from 1 to 250, so each notification can be recognised after it has been split
    // up. The expected documents hold 100, 100 and 50 messages.
    for (std::uint64_t id = 1; id <= 250; ++id)
        notifications.emplace_back(ProgressID(id, 1), false, UIActionStatus());
    const auto documents = ProgressNotificationDocuments(notifications);
    ASSERT_EQ(documents.size(), 3u);
    // The counter runs on across the documents and is not reset for each one, so a lost, repeated
    // or reordered notification at a batch boundary fails the comparison.
    std::uint64_t next = 1;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto messages = Received<ClientToUIMessage>(Str(documents[i].Ref()));
        EXPECT_EQ(messages.size(), i < 2 ? 100u : 50u);
        for (const auto& message : messages)
            EXPECT_EQ(std::get<ProgressNotification>(message).progressID.id, next++);
    }
    // No notifications give no documents at all, not one document with an empty root.
    EXPECT_TRUE(ProgressNotificationDocuments({}).empty());
}

TEST_P(UIDocuments, LocalByteStringsAreConvertedAtTheEdges) {
    UIActionStatus status;
    // ASCII text converts in both locales, so this round trip must succeed in each run.
    status.actionStateString = std::string("Running");
    ProgressNotification progress(ProgressID(1, 1), false, status);
    const auto read = ReceivedOne<ProgressNotification, ClientToUIMessage>(Written(progress));
    EXPECT_EQ(*read.status.actionStateString, "Running");
    // Text outside ASCII has no form in the "C" character set.
    const std::string document = ClientDocument(
        "<ProgressNotification><Status><ActionStateString>\xC3\xA9t\xC3\xA9</ActionStateString>"
        "</Status></ProgressNotification>");
    if (std::string(GetParam()) == "C") {
        // The conversion fails with an error and does not replace or drop the characters, so one
        // such field makes the whole read fail under "C".
        EXPECT_ANY_THROW(Received<ClientToUIMessage>(document));
    } else {
        const auto utf8 = ReceivedOne<ProgressNotification, ClientToUIMessage>(document);
        // Under "C.UTF-8" the local character set is UTF-8 itself, so the bytes come back
        // unchanged.
        EXPECT_EQ(*utf8.status.actionStateString, "\xC3\xA9t\xC3\xA9");
    }
}

TEST_P(UIDocuments, ApplicationStateReports) {
    const auto state = [](const std::string& document) {
        // The result has three outcomes, which the helper turns into words: no report, a report of
        // failure and a report without failure. Absence must be tested before the flag is read.
        const NullOr<ChildUIAppState> read = ReadChildUIAppState(View(document));
        return read ? std::string(read->failed ? "failed" : "running") : std::string("none");
    };
    EXPECT_EQ(state(UIDocument("<ChildUIAppState><failed>true</failed></ChildUIAppState>")),
              "failed");
    EXPECT_EQ(state(UIDocument("<ChildUIAppState><failed>false</failed></ChildUIAppState>")),
              "running");
    // A report without its field still counts as a report, and the flag keeps its default of
    // false.
    EXPECT_EQ(state(UIDocument("<ChildUIAppState></ChildUIAppState>")), "running");
    // Only the first message element counts.
    EXPECT_EQ(state(UIDocument("<ActionTaken></ActionTaken><ChildUIAppState></ChildUIAppState>")),
              "none");
    // The name inside another message's text is not a report, so searching the document for the
    // word would not be enough.
    EXPECT_EQ(state(UIDocument("<UILogMessage><Message>ChildUIAppState</Message></UILogMessage>")),
              "none");
    EXPECT_EQ(state(UIDocument("")), "none");
    // A document without an XML declaration is still accepted and gives the ordinary answer, not
    // an error.
    EXPECT_EQ(state("<UIToClient><ActionTaken></ActionTaken></UIToClient>"), "none");
    // Text that is not XML throws and does not count as "none", even though it contains the
    // element's name. A caller therefore has to handle malformed input apart from a missing
    // report.
    EXPECT_THROW(state("ChildUIAppState"), FormatError);
    EXPECT_THROW(state("<?xml version=\"1.0\"?> ChildUIAppState"), FormatError);
}
