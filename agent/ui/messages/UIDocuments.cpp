// The history-range batches and the test for a report of the application's state.
#include "agent/ui/messages/UIDocuments.h"

#include "foundation/formats/xml/SAXParser.h"
#include "foundation/text/textops/TextSearch.h"

// Turns progress notifications into a series of bounded XML documents, and recognises an
// application state report by a text search, then a parse, then a check of the root's first child.
std::vector<CopiedUString<UTF8>>
ProgressNotificationDocuments(const std::vector<ProgressNotification>& notifications) {
    std::vector<CopiedUString<UTF8>> documents;
    for (std::size_t first = 0; first < notifications.size();
         first += cProgressNotificationsPerDocument) {
        // With 250 notifications the ranges are 0 to 100, 100 to 200 and 200 to 250; the minimum
        // keeps the last one inside the vector.
        const std::size_t last =
            std::min(notifications.size(), first + cProgressNotificationsPerDocument);
        documents.push_back(
            UIDocumentsDetail::WriteDocument(cClientToUIRoot, [&](XMLWriter& writer) {
                for (std::size_t i = first; i < last; ++i)
                    UIDocumentsDetail::WriteMessageElement(writer, notifications[i]);
            }));
    }
    return documents;
}

std::unique_ptr<XMLElement> ParseUIDocument(const UStringRef<UTF8>& text) {
    return SimpleXML::ParseXMLToTree(text, cMaxUIDocumentElements);
}

NullOr<ChildUIAppState> ReadChildUIAppState(const UStringRef<UTF8>& text) {
    // Without the word, the result is null before any parsing, so even malformed text throws
    // nothing here.
    if (!Contains(text, U8(ChildUIAppState::xmlTag))) return {};
    const std::unique_ptr<XMLElement> root = ParseUIDocument(text);
    if (!root->HasChildren()) return {};
    const XMLElement& first = root->Children().front();
    // The search also matches the word in a later child or in content.
    if (first.GetName() != U8(ChildUIAppState::xmlTag)) return {};
    return ReadMessageElement<ChildUIAppState>(first);
}
