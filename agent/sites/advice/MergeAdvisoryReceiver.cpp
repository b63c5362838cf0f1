// The merge reader: the classification of each message at its body's start and the transfer of
// its stored notation at its end.
#include "agent/sites/advice/MergeAdvisoryReceiver.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/notation/NotationHolder.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/text/versions/WinVersion.h"

namespace {

const WinVersion cActionContentVersion70 = WinVersion::FromParts({7, 0, 0, 0});

std::uint32_t Fits32(std::uint64_t position) {
    if (position > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
    return static_cast<std::uint32_t>(position);
}

} // namespace

MergeAdvisoryReceiver::MergeAdvisoryReceiver(NotationHolder& holder, ContentAdviceList& list,
                                             MessageFile& file)
    : AdviceListReceiver(list, file), holder_(&holder) {}

MergeAdvisoryReceiver::MergeAdvisoryReceiver(ContentAdviceList& list) : AdviceListReceiver(list) {}

MergeAdvisoryReceiver::~MergeAdvisoryReceiver() = default;

void MergeAdvisoryReceiver::Start(std::uint64_t position) {
    AdviceListReceiver::Start(position);
    for (HeaderValueBuffer* buffer :
         {&dravinId_, &urgent_, &componentType_, &minimumVersion_, &includeApplicability_})
        buffer->Clear();
    offer_ = 0;
    suppressReporting_ = 0;
}

DataReceiver& MergeAdvisoryReceiver::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData("content-type")) return ContentTypeField();
    if (name == ConstData("x-dravin-id")) return dravinId_;
    if (name == ConstData("x-dravin-urgent")) return urgent_;
    if (name == ConstData("x-action-component-type")) return componentType_;
    if (name == ConstData("x-offer")) return integer_(offer_);
    if (name == ConstData("x-action-suppress-reporting")) return integer_(suppressReporting_);
    if (name == ConstData("x-tarnel-minimum-required-client-version")) return minimumVersion_;
    if (name == ConstData("x-include-in-group-applicability")) return includeApplicability_;
    return AdviceListReceiver::StartField(position, name);
}

// optional: each field's value goes whole to the receiver that StartField hands out, so the field's
// end leaves nothing to do
void MergeAdvisoryReceiver::EndField(std::uint64_t) {}

LineReceiver& MergeAdvisoryReceiver::StartBody(std::uint64_t position) {
    LineReceiver& lines = AdviceListReceiver::StartBody(position);
    bool parentGroup = false;
    bool parentContent70 = false;
    GetParentAttributes(parentGroup, parentContent70);
    bool content70 = parentContent70;
    if (!content70 && !minimumVersion_.IsEmpty())
        content70 = cActionContentVersion70 <= WinVersionFromString(minimumVersion_.Bytes());
    NewAdvice advice;
    advice.range = {Fits32(StartPosition()), Fits32(position)};
    advice.fingerprint = InspectionFingerprint{0, 1, 1, 1};
    advice.id = ConstDataToUint64(dravinId_.Bytes());
    advice.analysis = AnalysisType();
    advice.leaf = IgnoreBody();
    advice.urgent = urgent_.Is("true");
    advice.multiActionGroup = parentGroup || componentType_.Is("Group Header");
    advice.actionContent70 = content70;
    advice.offer = offer_ == 1;
    advice.suppressReporting = suppressReporting_ == 1;
    advice.includeApplicability = includeApplicability_.IsEmpty() ||
                                  !Ascii::EqualIgnoringCase(includeApplicability_.Bytes(), "false");
    List().AdviceStart(File(), AdviceListIndex(), ParentAdviceListIndex(), advice);
    const bool leaf = advice.leaf;
    if (!leaf || &lines != &IgnoreLineReceiver::Instance()) return lines;
    newStyleAnalysis_ = oldStyleAnalysis_ = templateFirst_ = actionFirst_ = false;
    const MIMEType type = ContentType().Type();
    if (type.Value() == ActionContentType::ridezeviAnalysis) {
        oldStyleAnalysis_ = true;
    } else if (type.Value() == ActionContentType::multipartRelated) {
        if (ContentType().TypeParameter() == "application/x-tarnel-ridezevi-analysis") {
            newStyleAnalysis_ = true;
        } else {
            leaf_ = std::make_unique<LeafContentFiller>(type);
            return leaf_->StartBody(position);
        }
    }
    return lines;
}

void MergeAdvisoryReceiver::ReceiveEnd(std::uint64_t position) {
    AdviceListReceiver::ReceiveEnd(position);
    const std::uint32_t index = AdviceListIndex();
    const bool leaf = IgnoreBody();
    if (leaf_) {
        templateFirst_ = leaf_->AnalysisTemplateFirst();
        actionFirst_ = leaf_->ActionFirst();
        leaf_.reset();
    }
    const std::uint32_t end = Fits32(position);
    if (!holder_) throw NoNotationHolder();
    TransferredContent content;
    if (leaf) content = {newStyleAnalysis_, oldStyleAnalysis_, templateFirst_, actionFirst_};
    List().AdviceTransferEnd(content, *holder_, index, end);
}

void MergeAdvisoryReceiver::Commit() {
    if (holder_) holder_->Commit();
}

bool RereadThroughMerge(ContentAdviceList& list, MessageFile& file, bool fromScratch) {
    NotationHolder holder;
    if (!fromScratch) holder.Add(file);
    try {
        MergeAdvisoryReceiver merge(holder, list, file);
        if (!list.ReadAdviceFile(merge)) return false;
    } catch (const MessageFileError&) {
        // The entries made before the failure are incomplete: they go, and the file is marked
        // missing so that it is read again as a whole. The holder puts the old records back.
        list.Problematic(file, false);
        throw;
    }
    holder.Commit();
    return true;
}

void AdviceListRestoreTarget::RestoreAdvice(MessageFile& file, std::uint32_t index,
                                            const PersistentMessageLocationData& data,
                                            const InspectionFingerprint& fingerprint,
                                            std::uint64_t id, bool notAction, bool clearAnalyzed) {
    m_list.RestoreAdvice(file, index, {data.rangeBegin, data.rangeEnd}, data.parentDistance,
                         data.flags, fingerprint, id, notAction, clearAnalyzed);
}

bool AdviceListRestoreTarget::FileChanged(MessageFile& file) {
    return file.FileChanged();
}

void AdviceListRestoreTarget::RereadThroughMerge(MessageFile& file, bool fromScratch) {
    ::RereadThroughMerge(m_list, file, fromScratch);
}
