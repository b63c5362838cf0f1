// The constructors of the agent's messages and the text of RemoveType.
#include "agent/ui/messages/ClientToUIMessages.h"

namespace {

struct RemoveTypeName {
    RemoveType kind;
    const char* text;
};

constexpr RemoveTypeName cRemoveTypeNames[] = {
    {RemoveType::Action, "Action"},
    {RemoveType::Offer, "Offer"},
    {RemoveType::Message, "Message"},
    {RemoveType::All, "All"},
};

} // namespace

ActionRequest::ActionRequest(std::uint64_t id, const NullOr<TimeObject>& deadline,
                             const UStringRef<UTF8>& title,
                             const UStringRef<UTF8>& shortDescription, bool cancellable,
                             bool shutdown, bool restart, bool includedCommand, bool forceRun,
                             bool requestSave, bool useCannedStrings,
                             const NullOr<UIText>& preActionMessage, const NullOr<UIText>& preview,
                             const NullOr<UIText>& sourceActionTitle,
                             const NullOr<UIText>& metaData)
    : preActionMessage(preActionMessage), deadline(deadline), shortDescription(shortDescription),
      preview(preview), id(id), title(title), cancellable(cancellable), shutdown(shutdown),
      restart(restart), includedCommand(includedCommand), forceRun(forceRun),
      requestSave(requestSave), useCannedStrings(useCannedStrings),
      sourceActionTitle(sourceActionTitle), metaData(metaData) {}

NullOr<Instant> ActionRequest::Deadline() const {
    if (!deadline) return {};
    return Instant(*deadline);
}

ProgressNotification::ProgressNotification(const ProgressID& progressID, bool isOffer,
                                           const UIActionStatus& status)
    : progressID(progressID), isOffer(isOffer), status(status) {}

ProgressNotification::ProgressNotification(
    const ProgressID& progressID, bool isOffer, const UIActionStatus& status,
    const NullOr<UIText>& issuer, const NullOr<TimeObject>& issuedTime,
    const NullOr<TimeObject>& lastChange, const NullOr<UIText>& name, const NullOr<bool>& isTrivial,
    const NullOr<bool>& noUI, const NullOr<UIText>& destination, const NullOr<bool>& isGroup,
    const NullOr<UIText>& subactionIds, const NullOr<UIText>& metaData)
    : progressID(progressID), isOffer(isOffer), status(status), issuer(issuer),
      issuedTime(issuedTime), lastChange(lastChange), name(name), destination(destination),
      subactionIds(subactionIds), metaData(metaData), isTrivial(isTrivial), noUI(noUI),
      isGroup(isGroup) {}

void XMLSave(XMLWriter& writer, RemoveType kind) {
    for (const RemoveTypeName& name : cRemoveTypeNames)
        if (name.kind == kind) return XMLSave(writer, std::string(name.text));
}

void XMLLoad(const XMLElement& element, RemoveType& kind) {
    // The names are ASCII, the same bytes in every local character set, so the text is compared
    // as it stands: a text that would not convert names no kind either.
    for (const RemoveTypeName& name : cRemoveTypeNames)
        if (element.GetValue() == EncodingCast<UStringRef<UTF8>>(name.text)) kind = name.kind;
}

UStringRef<UTF8> ActionProgress::StateWord(ClientActionState state) {
    switch (state) {
    case Ready:
        return U8("Ready");
    case RunningThisAction:
        return U8("RunningThisAction");
    default:
        return U8("Busy");
    }
}

OfferDescription::OfferDescription(std::uint64_t id, const FileLocation& descriptionFile)
    : id(id), htmlDocument(descriptionFile, descriptionFile.Name(), FileName()) {}

ActionHistoryInfo::ActionHistoryInfo(const ProgressID& progressID,
                                     const UStringRef<UTF8>& actionScript,
                                     const UStringRef<UTF8>& actionType, std::uint32_t lineNumber,
                                     const NullOr<LocalAcceptor>& localAcceptor,
                                     std::uint16_t retryCount)
    : progressID(progressID), actionScript(actionScript), actionType(actionType),
      lineNumber(lineNumber), localAcceptor(localAcceptor), retryCount(retryCount) {}
