// The offer headers of a message: the fields the offer manager announces an offer with, taken
// unchanged from the group headers (the manager decodes them), and the action part's fields.
#include "agent/actions/offers/ActionOfferHeaderReader.h"

#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionGroupReader.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/StringReceiver.h"

#include <string>

namespace {

using H = OfferGroupHeaders;

struct OfferField {
    std::string H::*text;
    std::uint32_t H::*number;
};

// Sorted bytewise; the closing entry stands for every other header.
constexpr TokenTableAssociation<OfferField> cOfferFields[] = {
    {"action-ui-end-user-group", {&H::actionUIEndUserGroup, nullptr}},
    {"action-ui-metadata", {&H::actionUIMetaData, nullptr}},
    {"action-ui-name", {&H::actionUIName, nullptr}},
    {"action-ui-remote-consoles", {nullptr, &H::actionUIRemoteConsoles}},
    {"offer-announce", {nullptr, &H::offerAnnounce}},
    {"offer-ui-category", {&H::offerUICategory, nullptr}},
    {"offer-ui-html", {&H::offerUIHTML, nullptr}},
    {"post-action-shutdown", {&H::postActionShutdown, nullptr}},
    {"post-action-ui-message-title", {&H::postActionUIMessageTitle, nullptr}},
    {"x-dravin-correlation", {&H::dravinCorrelation, nullptr}},
    {nullptr, {nullptr, nullptr}}};
const TokenTable<OfferField> cOfferFieldTable(cOfferFields);

// Collects the offer's group headers as stored; the two content-exchange texts are converted to
// UTF-8 at the end (characters that do not convert are substituted).
class OfferGroupHeaderReceiver : public ActionGroupHeaderReceiver {
public:
    explicit OfferGroupHeaderReceiver(OfferGroupHeaders& target) : target_(target) {}

    void Reset() override { target_ = OfferGroupHeaders(); }
    DataReceiver& StartField(std::uint64_t, ConstData name) override {
        const OfferField& field = cOfferFieldTable[name];
        if (field.text != nullptr) return text_(target_.*(field.text));
        if (field.number != nullptr) return number_(target_.*(field.number));
        return DataReceiver::Ignore();
    }
    void ReceiveEnd() override {
        ActionGroupHeaderSet converter;
        converter.actionUIMetaDataRaw = target_.actionUIMetaData;
        converter.dravinCorrelationRaw = target_.dravinCorrelation;
        target_.actionUIMetaData = UTF8ToStd(converter.ActionUIMetaData());
        target_.dravinCorrelation = UTF8ToStd(converter.DravinCorrelation());
    }

private:
    OfferGroupHeaders& target_;
    StringReceiver text_;
    IntegerMaker number_;
};

} // namespace

OfferGroupHeaders ActionOfferHeaderReader::ReadGroupHeaders(const MessageLocation& location) {
    OfferGroupHeaders headers;
    OfferGroupHeaderReceiver receiver(headers);
    try {
        ReadActionGroup(location.File().Location(),
                        {location.GetRange().begin, location.GetRange().end}, receiver);
    } catch (const ActionGroupHeadersComplete&) {
        return headers;
    }
}

void ActionOfferHeaderReader::ReadActionFields(MessageFile& file, std::uint64_t start,
                                               std::uint64_t end, bool actionContent,
                                               ActionData& action) {
    ActionFieldReceiver receiver(action, false, actionContent);
    ReadFile(file.Location(), receiver, start, end);
}
