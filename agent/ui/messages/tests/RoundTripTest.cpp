// Every message type of both catalogues, with every field set: its document names the fields of
// the catalogue in their order, reads back through the receiving walk as the same type, and
// writes again to the same document. Run under "C" and "C.UTF-8".
#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/tests/MessagesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace uimessagestests;

namespace {

// Builds filled-in messages with the small helpers below, turns each into document text at once,
// and keeps that text in a Case next to the field names it should show and a function that reads
// and rewrites it. Check then runs the same four comparisons over a list of cases, one list for
// each direction of traffic. Since a case holds only strings and a function on strings, messages
// of unrelated types fit in one vector. The last test looks one level deeper, at the fields inside
// the settings and status elements, which the lists of the cases don't reach. The fixture's
// parameter repeats every test under each locale.
CopiedUString<UTF8> T(const char* text) {
    return CopiedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(text));
}

// Only the hour varies, so a message with two times gets two different values, as Time(4) and
// Time(5) for RangeStart and RangeEnd. A reader that swapped them would then write a different
// second document; with equal times the swap would pass unnoticed.
TimeObject Time(std::uint8_t hour) {
    return TimeObject(DateRecord(5, Month::March, 2024), TimeOfDay(hour, 7, 9), TimeZone(5400));
}

// Takes name, folder and content in that order, while the FileTransfer constructor wants the
// content first. An empty `folder` is passed on as an empty FileName.
FileTransfer File(const char* name, const char* folder, const char* text) {
    return FileTransfer(EncodingCast<UStringRef<UTF8>>(text), FileName(T(name).Ref()),
                        FileName(T(folder).Ref()));
}

// Gives all four fields a value. The assignments don't follow the document's order: the last test
// expects BytesDownloaded and BytesToDownload ahead of ActionStateString.
UIActionStatus FullStatus() {
    UIActionStatus status;
    status.actionStateString = std::string("Downloading");
    status.bytesDownloaded = 100u;
    status.bytesToDownload = 4000u;
    status.maxRetryCount = 3u;
    return status;
}

// One case: the message as a document, the names of its field elements in order, and the
// document that reading it back and writing it again gives.
struct Case {
    // The expected name of the message element, taken from the message class's own xmlTag.
    std::string type;
    std::string document;
    // Direct children of the message element only, with a repeated element listed once per
    // occurrence. A nested record counts as one name.
    std::vector<std::string> fields;
    // Hides the message class and its catalogue, so Check can run a case without knowing either
    // type.
    std::function<std::string(const std::string&)> again;
};

// `Variant` appears in no parameter and so can't be deduced; ToUI and ToAgent exist to supply it.
// It matters only for reading, where it selects the catalogue that the document is received
// through.
template <class M, class Variant>
Case Make(const M& message, std::vector<std::string> fields) {
    // The message is written out here and not kept. The lambda captures nothing, so the case stays
    // usable after the message, often a temporary, is gone.
    return Case{M::xmlTag, Str(ConvertToXML(message).Ref()), std::move(fields),
                [](const std::string& document) {
                    return Str(ConvertToXML(ReceivedOne<M, Variant>(document)).Ref());
                }};
}

// Fixes the catalogue to ClientToUIMessage, which leaves `M` to be deduced from the argument.
template <class M>
Case ToUI(const M& message, std::vector<std::string> fields) {
    return Make<M, ClientToUIMessage>(message, std::move(fields));
}

template <class M>
Case ToAgent(const M& message, std::vector<std::string> fields) {
    return Make<M, UIToClientMessage>(message, std::move(fields));
}

// Neighbouring numeric settings get different values, such as modes 4 and 5 or ages of 30 and 31
// days, so that reading one into the other changes the rewritten document. The assignments follow
// the field order that RecordsAndSettingsNameTheirFields expects; a new setting belongs both here
// and in that list.
InitialUISettings FullSettings() {
    InitialUISettings s;
    s.remindInterval = TimeInterval::Minute() * 15;
    s.remindTime = Time(10);
    s.historyMode = 4;
    s.techHistoryMode = 5;
    s.maxHistoryAge = TimeInterval::Day() * 30;
    s.maxTechHistoryAge = TimeInterval::Day() * 31;
    s.balloonMode = 2;
    s.trayMode = 3;
    s.hasMainDialog = false;
    s.allowSnooze = false;
    s.alwaysTopmost = true;
    s.displaySingleActionSummary = false;
    s.useLocale = true;
    s.idleThreshold = TimeInterval::Second() * 600;
    s.useActivityTracking = true;
    s.actionRunningTray = true;
    s.initialTabID = T("tab-2");
    s.hideProgressTab = true;
    s.mainDialogMinWidth = 800;
    s.mainDialogMinHeight = 600;
    s.selfServiceApp = T("app");
    s.persistRunningMessage = true;
    s.topmostRunningMessage = true;
    s.vupv2Mode = 2;
    s.vupv3Enable = true;
    return s;
}

std::vector<Case> ClientToUICases() {
    InitializationInfo info;
    info.baseDirectory = FileLocation(U8("/tmp/ZEL/ClientUI/.s1"));
    // Two files give two SupportFiles elements, which is why the expected list below names that
    // field twice. The first has an empty folder and a tab in its content, the second has markup
    // as content, and all of this must come back unchanged.
    info.supportFiles = {File("_brand.xlat", "", "Brand\tName"), File("a.html", "pages", "<p>")};
    info.settings = FullSettings();

    // The constructor's order is not the document's: the ID comes first here but fifth among the
    // expected names. The title holds "<" and ">", which have to be escaped to survive as text.
    const ActionRequest request(7, Time(12), U8("Title <1>"), U8("Short"), true, true, true, true,
                                true, true, true, T("Before"), T("Preview"), T("Source"),
                                T("Meta"));
    OfferNotification offer;
    offer.id = 8;
    offer.category = T("Category");
    offer.title = T("Offer & title");
    offer.announce = offer.hidden = offer.isGroup = offer.relevant = offer.beenAccepted = true;
    offer.subactionCount = 2;
    offer.subactionIds = T("81,82");
    offer.postActionBehavior = T("Restart");
    offer.metaData = T("meta");
    // The LL suffix makes the multiplication 64 bits wide. The product, 1709647629000000, doesn't
    // fit in a 32-bit int, though both factors do.
    offer.actionIssueDate = Instant(1709647629LL * 1000000);
    offer.correlationTag = T("tag");
    offer.actionStateString = T("Open");
    const ProgressNotification progress(ProgressID(9, 2), true, FullStatus(), T("Issuer"), Time(1),
                                        Time(2), T("Name"), true, true, T("Here"), true, T("91,92"),
                                        T("meta"));
    RemoveRequest remove{RemoveType::Message, 10, true};
    // The text contains a line break, which must still be there after reading and writing again.
    MessageRequest message{true,     TimeInterval::Second() * 90, T("Title"), T("Text\nmore"), 11,
                           T("Done")};
    // Content, name and folder together form the single field HTMLDocument, so the expected list
    // has one name for three arguments. The description below nests its file in the same way.
    const PageAvailable page(U8("<html></html>"), FileName(U8("d_offer1.html")),
                             FileName(U8("offers")));
    OfferDescription description;
    description.id = 12;
    description.htmlDocument = File("d.html", "", "<b>x</b>");
    const ActionHistoryInfo history(ProgressID(13, 4), U8("run x"), U8("Script"), 6,
                                    LocalAcceptor(T("user-a"), true), 5);
    const std::vector<std::string> file = {"FileName", "SubFolder", "Content"};
    // One case for each alternative of ClientToUIMessage; the test compares the counts, so a new
    // message type needs an entry here. An empty list means a message element without children, as
    // for QuietModeEnd. Several messages share a field name such as "Enabled" or "Mode", so for
    // them only the message element's name tells the types apart. The total of 1ull << 40, or
    // 1099511627776, checks that a byte count beyond 32 bits survives.
    return {
        ToUI(info, {"BaseDirectory", "SupportFiles", "SupportFiles", "InitialUISettings"}),
        ToUI(request, {"PreActionMessage", "Deadline", "ShortDescription", "Preview", "ID", "Title",
                       "Cancellable", "Restart", "Shutdown", "IncludedCommand", "ForceRun",
                       "RequestSave", "UseCannedStrings", "SourceActionTitle", "MetaData"}),
        ToUI(offer, {"ID", "Category", "Title", "Announce", "Hidden", "IsGroup", "SubactionCount",
                     "SubactionIds", "PostActionBehavior", "MetaData", "ActionIssueDate",
                     "Relevant", "CorrelationTag", "BeenAccepted", "ActionStateString"}),
        ToUI(progress,
             {"ProgressID", "IsOffer", "Status", "Issuer", "IssuedTime", "LastChange", "Name",
              "IsTrivial", "NoUI", "Destination", "IsGroup", "SubactionIds", "MetaData"}),
        ToUI(remove, {"RemoveType", "ID", "Deleted"}),
        ToUI(message, {"IsCompletionMessage", "Timeout", "Title", "Message", "ID", "ActionState"}),
        ToUI(page, {"HTMLDocument"}),
        ToUI(QuietModeStart{Time(20), Time(22)}, {"StartTime", "EndTime"}),
        ToUI(QuietModeEnd(), {}),
        ToUI(PowerSaveModeStart(), {}),
        ToUI(PowerSaveModeEnd(), {}),
        ToUI(UpdatePowerHistoryIdleThreshold{TimeInterval::Second() * 300}, {"Threshold"}),
        ToUI(PowerHistoryEnable{true}, {"Enabled"}),
        ToUI(ActionRunningTray{true}, {"Enabled"}),
        ToUI(ActionRunningTopmost{true}, {"Enabled"}),
        ToUI(MainDialogEnable{true}, {"Enabled"}),
        ToUI(TrayModeMessage{3}, {"Mode"}),
        ToUI(BalloonModeMessage{2}, {"Mode"}),
        ToUI(StartingDownload{14}, {"ID"}),
        ToUI(ActionScript{15, T("application/x-script"), T("wait <x>")}, {"ID", "Type", "Body"}),
        ToUI(OfferRelevanceChange{16, true}, {"ID", "Relevant"}),
        ToUI(ActionProgress(17, ActionProgress::RunningThisAction), {"ID", "ClientActionState"}),
        ToUI(description, {"ID", "HTMLDocument"}),
        ToUI(history, {"ProgressID", "ActionScript", "ActionType", "LineNumber", "LocalAcceptor",
                       "RetryCount"}),
        ToUI(DownloadProgress{18, true, 1ull << 40, 12345},
             {"ID", "TotalIsValid", "TotalBytes", "CollectedBytes"}),
    };
}

std::vector<Case> UIToClientCases() {
    // Makes a fresh originator at each call, so every message that needs one gets its own.
    const auto origin = [] { return UIOriginator(T("ChildUI")); };
    // One case for each alternative of UIToClientMessage. The negative process number checks that
    // the sign survives, and the "&" in the LoadRequest link that it is escaped.
    // ClientUIErrorMessage takes its code first, but the document has DebugString first. Names are
    // compared exactly, so "visible" and "failed" must stay in lower case.
    return {
        ToAgent(ReadyForData{2, 3, 4, 5, -77},
                {"ProtocolVersionMin", "ProtocolVersionMax", "NewProtocolVersionMin",
                 "NewProtocolVersionMax", "ClientUIPid"}),
        ToAgent(ActionTaken{true, true, 21, T("ClientUI")},
                {"IsCancel", "IsOffer", "ID", "Originator"}),
        ToAgent(RemindTime{Time(3), origin()}, {"TimeObject", "Originator"}),
        ToAgent(RemindInterval{TimeInterval::Minute() * 45, origin()},
                {"TimeInterval", "Originator"}),
        ToAgent(ClientUIErrorMessage(2, U8("ActionRequestDialog")), {"DebugString", "ErrorCode"}),
        ToAgent(DescriptionRequest(22, origin()), {"ID", "Originator"}),
        ToAgent(LoadRequest{T("page.html?a=1&b=2"), T("tab"), origin()},
                {"HREF", "TabID", "Originator"}),
        ToAgent(ActivityTracking{TimeInterval(123456789), 7}, {"EventTime", "EventType"}),
        ToAgent(ClientUIVisibility{true, origin()}, {"visible", "Originator"}),
        ToAgent(RequestActionHistory(ProgressID(23, 3), origin()), {"ProgressID", "Originator"}),
        ToAgent(RequestHistoryRange{Time(4), Time(5), origin()},
                {"RangeStart", "RangeEnd", "Originator"}),
        ToAgent(HideOfferMessage{24}, {"ID"}),
        ToAgent(ActionProgressRequest{25, origin()}, {"ID", "Originator"}),
        ToAgent(DownloadProgressRequest{26, origin()}, {"ID", "Originator"}),
        ToAgent(UILogMessage{T("log <line>"), true, origin()},
                {"Message", "IsDebug", "Originator"}),
        ToAgent(ActionRetry{27, origin()}, {"ID", "Originator"}),
        ToAgent(ChildUIAppState{true}, {"failed"}),
    };
}

// The names of the field elements of the document's one message element.
std::vector<std::string> FieldNames(const std::string& document) {
    // Held in a variable because the loop walks references into this tree. The root must have at
    // least one child, since front() of an empty list is undefined.
    const auto root = Parse(document);
    std::vector<std::string> names;
    for (const XMLElement& field : root->Children().front().Children())
        names.push_back(Str(field.GetName()));
    return names;
}

class UIRoundTrip : public UnderLocale {};

// Two locales and three tests give six runs.
INSTANTIATE_TEST_SUITE_P(Locales, UIRoundTrip, ::testing::Values("C", "C.UTF-8"));

// The checks are EXPECT, not ASSERT, so one bad case doesn't keep the later ones from running, and
// the trace names the message type in each failure.
void Check(const std::vector<Case>& cases, const std::string& root) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Str(Parse(c.document)->GetName()), root);
        EXPECT_EQ(Str(Parse(c.document)->Children().front().GetName()), c.type);
        // Catches a field that the writer leaves out, misnames or misplaces. The rewrite below
        // couldn't show this, because both documents would have the same gap.
        EXPECT_EQ(FieldNames(c.document), c.fields);
        // Comparing texts needs no equality operator on the messages. A field lost or altered in
        // reading shows up as a difference in the second document.
        EXPECT_EQ(c.again(c.document), c.document);
    }
}

} // namespace

TEST_P(UIRoundTrip, TheAgentsMessages) {
    const std::vector<Case> cases = ClientToUICases();
    // A message type added to the catalogue without a case fails here.
    EXPECT_EQ(cases.size(), std::variant_size_v<ClientToUIMessage>);
    Check(cases, "ClientToUI");
}

TEST_P(UIRoundTrip, TheUserInterfacesMessages) {
    const std::vector<Case> cases = UIToClientCases();
    EXPECT_EQ(cases.size(), std::variant_size_v<UIToClientMessage>);
    Check(cases, "UIToClient");
}

TEST_P(UIRoundTrip, RecordsAndSettingsNameTheirFields) {
    InitializationInfo info;
    info.settings = FullSettings();
    const auto root = Parse(Str(ConvertToXML(info).Ref()));
    // Found by name, so it doesn't matter that this info sets neither a base directory nor support
    // files.
    const XMLElement& settings = root->Children().front().GetChildElement(U8("InitialUISettings"));
    std::vector<std::string> names;
    for (const XMLElement& field : settings.Children())
        names.push_back(Str(field.GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"RemindInterval",
                                               "RemindTime",
                                               "HistoryMode",
                                               "TechHistoryMode",
                                               "MaxHistoryAge",
                                               "MaxTechHistoryAge",
                                               "BalloonMode",
                                               "TrayMode",
                                               "HasMainDialog",
                                               "AllowSnooze",
                                               "AlwaysTopmost",
                                               "DisplaySingleActionSummary",
                                               "UseLocale",
                                               "IdleThreshold",
                                               "UseActivityTracking",
                                               "ActionRunningTray",
                                               "InitialTabID",
                                               "HideProgressTab",
                                               "MainDialogMinWidth",
                                               "MainDialogMinHeight",
                                               "SelfServiceApp",
                                               "PersistRunningMessage",
                                               "TopmostRunningMessage",
                                               "VUPv2Mode",
                                               "VUPv3Enable"}));
    const std::string progress =
        Str(ConvertToXML(ProgressNotification(ProgressID(1, 1), false, FullStatus())).Ref());
    const auto progressRoot = Parse(progress);
    const XMLElement& status = progressRoot->Children().front().GetChildElement(U8("Status"));
    // Without this the 25 setting names would stand in front of the status fields.
    names.clear();
    for (const XMLElement& field : status.Children())
        names.push_back(Str(field.GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"BytesDownloaded", "BytesToDownload",
                                               "ActionStateString", "MaxRetryCount"}));
}
