// The documents of the user-interface channel: the two catalogues of message types, the writing
// of a message as one document, and the receiving walk over a parsed document.
//
// A document is the declaration <?xml version="1.0" encoding="UTF-8"?>, then one root ("ClientToUI"
// for the agent's messages, "UIToClient" for the user interface's), holding message elements named
// after their types, each holding one element per field. Start tags go on new lines indented by
// one tab per open element; nothing follows the root's end tag.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "agent/ui/messages/InitializationInfo.h"
#include "agent/ui/messages/UIToClientMessages.h"
#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLFormatStyle.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

// What the agent sends: 25 types.
using ClientToUIMessage =
    std::variant<InitializationInfo, ActionRequest, OfferNotification, ProgressNotification,
                 RemoveRequest, MessageRequest, PageAvailable, QuietModeStart, QuietModeEnd,
                 PowerSaveModeStart, PowerSaveModeEnd, UpdatePowerHistoryIdleThreshold,
                 PowerHistoryEnable, ActionRunningTray, ActionRunningTopmost, MainDialogEnable,
                 TrayModeMessage, BalloonModeMessage, StartingDownload, ActionScript,
                 OfferRelevanceChange, ActionProgress, OfferDescription, ActionHistoryInfo,
                 DownloadProgress>;

// What a user-interface program sends: 17 types, ChildUIAppState among them.
using UIToClientMessage =
    std::variant<ReadyForData, ActionTaken, RemindTime, RemindInterval, ClientUIErrorMessage,
                 DescriptionRequest, LoadRequest, ActivityTracking, ClientUIVisibility,
                 RequestActionHistory, RequestHistoryRange, HideOfferMessage, ActionProgressRequest,
                 DownloadProgressRequest, UILogMessage, ActionRetry, ChildUIAppState>;

inline constexpr char cClientToUIRoot[] = "ClientToUI";
inline constexpr char cUIToClientRoot[] = "UIToClient";

namespace UIDocumentsDetail {

template <class M, class Variant>
struct IsAlternative;
template <class M, class... Types>
struct IsAlternative<M, std::variant<Types...>> : std::disjunction<std::is_same<M, Types>...> {};

// The message's element inside an open root.
template <class M>
void WriteMessageElement(XMLWriter& writer, const M& message) {
    writer.BeginElement(M::xmlTag);
    XMLSerialize(writer, message);
    writer.EndElement();
}

// A document with the root `root` whose contents `write` writes.
template <class Write>
CopiedUString<UTF8> WriteDocument(const char* root, Write write) {
    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle(XMLFormatStyle::Indented));
    writer.BeginDocument(XMLWriter::WithUTF8Encoding);
    writer.BeginElement(root);
    write(writer);
    writer.EndDocument(XMLWriter::NoFinalLineBreak);
    return CopiedUString<UTF8>(text.Ref());
}

} // namespace UIDocumentsDetail

// The element name of a message's type.
template <class M>
constexpr const char* XMLTag(const M&) {
    return M::xmlTag;
}

// The root of the documents that carry messages of type M.
template <class M>
constexpr const char* XMLRoot() {
    if constexpr (UIDocumentsDetail::IsAlternative<M, ClientToUIMessage>::value)
        return cClientToUIRoot;
    else {
        static_assert(UIDocumentsDetail::IsAlternative<M, UIToClientMessage>::value,
                      "not a message of either catalogue");
        return cUIToClientRoot;
    }
}

// One complete document holding `message`.
template <class M>
CopiedUString<UTF8> ConvertToXML(const M& message) {
    return UIDocumentsDetail::WriteDocument(XMLRoot<M>(), [&](XMLWriter& writer) {
        UIDocumentsDetail::WriteMessageElement(writer, message);
    });
}

// The answer to a history range: the notifications as "ProgressNotification" elements, at most
// cProgressNotificationsPerDocument to a document; no document for none.
inline constexpr std::size_t cProgressNotificationsPerDocument = 100;
std::vector<CopiedUString<UTF8>>
ProgressNotificationDocuments(const std::vector<ProgressNotification>& notifications);

// The message of type M read from its element: default-constructed (or pre-set, for the types
// that say so), then its field list run on the element. The field's error passes on.
template <class M>
M ReadMessageElement(const XMLElement& element) {
    M message = [] {
        if constexpr (requires { M::ForReading(); })
            return M::ForReading();
        else
            return M();
    }();
    XMLSerialize(element, message);
    return message;
}

// The receiving walk: every child of `root`, in document order, whose name is the element name of
// one of the variant's types is read into that type and handed to `handler` at once; children of
// any other name are skipped. A field that cannot be decoded throws out of the walk: the messages
// before it have been handled, the rest of the document is not read.
template <class Variant, class Handler>
void ReadUIMessages(const XMLElement& root, Handler&& handler) {
    for (const XMLElement& child : root.Children()) {
        const UStringRef<UTF8> name = child.GetName();
        [&]<class... Types>(std::variant<Types...>*) {
            (void)((name == EncodingCast<UStringRef<UTF8>>(Types::xmlTag) &&
                    (handler(Variant(ReadMessageElement<Types>(child))), true)) ||
                   ...);
        }(static_cast<Variant*>(nullptr));
    }
}

// Whether the document `text` is a report of the user-interface application's state: it
// mentions "ChildUIAppState", parses, and the first child of its root is that message. Then the
// report, else null. A text that mentions it but does not parse, or whose report cannot be
// read, throws the parser's or the field's error.
NullOr<ChildUIAppState> ReadChildUIAppState(const UStringRef<UTF8>& text);

// The most elements (the root among them) that a document from a user-interface program may hold:
// each carries one message, or a few, of a handful of elements. A frame of tiny elements would
// otherwise become a tree many times its own size.
inline constexpr std::size_t cMaxUIDocumentElements = 4096;
// The tree of a document from a user-interface program; FormatError (XMLTooManyElements among
// them) for one that cannot be read or holds more than cMaxUIDocumentElements elements.
std::unique_ptr<XMLElement> ParseUIDocument(const UStringRef<UTF8>& text);
