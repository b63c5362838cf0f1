// The readers of action bodies: the full reader that fills an ActionContent from a message's byte
// range, and the light reader of one multipart/related message's parts used while indexing.
#include "agent/sites/advice/ActionContent.h"

#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/content/MessageFile.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <array>

namespace {

// Thrown inside the full reader to stop it at an analysis; never leaves the reader.
struct FoundNewStyleAnalysisItem {};
struct FoundAnalysisTemplateItem {};

// A subject in the content exchange encoding as UTF-8, characters that do not convert replaced;
// when the encoding cannot be opened, ASCII bytes are kept and every other byte is replaced.
std::string SubjectAsUTF8(std::string_view subject) {
    const auto* begin = reinterpret_cast<const IANANamedTextEncoding::Unit*>(subject.data());
    try {
        const AutoUString<UTF8> converted =
            Transcoder<UTF8, IANANamedTextEncoding>()(UStringRef<IANANamedTextEncoding>(
                GetZQVNamedTextEncoding(), begin, begin + subject.size()));
        return UTF8ToStd(converted);
    } catch (...) {
    }
    std::string replaced;
    for (const char c : subject) {
        if (static_cast<unsigned char>(c) < 0x80)
            replaced.push_back(c);
        else
            replaced.append("\xEF\xBF\xBD");
    }
    return replaced;
}

} // namespace

bool ActionContentType::IsDescription(MIMEType type) {
    return type.Value() == textPlain || type.Value() == textHTML;
}

bool ActionContentType::IsActionBody(MIMEType type) {
    const std::uint32_t code = type.Value();
    return IsDescription(type) || code == ridezeviAnalysis || code == multipartMixed ||
           code == multipartRelated;
}

bool ActionContentType::IsScript(MIMEType type) {
    const std::uint32_t code = type.Value();
    return (code >= firstWindowsScript && code <= lastWindowsScript) || code == ridezeviAction;
}

void ActionContent::StartBody(MIMEType type) {
    if (!firstBody) return;
    firstBody = false;
    if (!ActionContentType::IsActionBody(type)) throw MessageFormatError();
    topType = type;
}

void ActionContent::ReceiveEnd(const ActionContentItem& item) {
    const auto describe = [&] {
        descriptionStart = item.bodyPosition;
        descriptionEnd = item.endPosition;
        descriptionSubject = item.subject;
    };
    switch (static_cast<std::uint32_t>(topType.Value())) {
    case ActionContentType::textPlain:
    case ActionContentType::textHTML:
    case ActionContentType::ridezeviAnalysis:
        describe();
        return;
    case ActionContentType::multipartMixed:
        if (descriptionSeen) {
            items.push_back(item);
        } else {
            describe();
            descriptionSeen = true;
        }
        return;
    case ActionContentType::multipartRelated:
        if (ActionContentType::IsDescription(item.type)) {
            describe();
        } else if (ActionContentType::IsScript(item.type)) {
            items.push_back(item);
        } else if (item.type.Value() != ActionContentType::multipartRelated) {
            throw MessageFormatError();
        }
        return;
    default:
        throw MessageFormatError();
    }
}

ActionContentFiller::ActionContentFiller(ActionContent& content, MessageFile& file,
                                         std::uint64_t start, std::uint64_t end)
    : content_(content) {
    try {
        OpenFileUse use(file);
        AdviceMaker maker(*this);
        maker.StartFile();
        std::array<std::uint8_t, 1024> block;
        for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), start, end);
             loop.Unfinished(); ++loop)
            maker.Receive(*loop);
        maker.EndFile();
    } catch (const FoundNewStyleAnalysisItem&) {
        foundNewStyleAnalysis_ = true;
    } catch (const FoundAnalysisTemplateItem&) {
        foundAnalysisTemplate_ = true;
    }
}

void ActionContentFiller::Start(std::uint64_t position) {
    DigestReceiver::Start(position);
    stack_.emplace_back(position);
}

DataReceiver& ActionContentFiller::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData("content-type")) return ContentTypeField();
    if (name == ConstData("subject")) return subject_;
    if (name == ConstData("content-id")) return contentId_;
    if (name == ConstData("site-context")) return siteContext_;
    if (name == ConstData("dravin-context")) return dravinContext_;
    return DigestReceiver::StartField(position, name);
}

LineReceiver& ActionContentFiller::StartBody(std::uint64_t position) {
    const MIMEType type = ContentType().Type();
    if (type.Value() == ActionContentType::multipartRelated &&
        ContentType().TypeParameter() == "application/x-tarnel-ridezevi-analysis")
        throw FoundNewStyleAnalysisItem();
    if (type.Value() == ActionContentType::analysisTemplate) throw FoundAnalysisTemplateItem();
    LineReceiver& lines = StartLeafBody(position);
    ActionContentItem& item = stack_.back();
    item.bodyStarted = true;
    item.depth = Depth();
    item.type = CurrentType();
    item.bodyPosition = position;
    item.subject = SubjectAsUTF8(subject_.Text());
    if (stack_.size() == 1 && content_.title.empty()) content_.title = item.subject;
    item.contentId = MakeString(TrimAsciiWhitespace(contentId_.Bytes()));
    item.endPosition = position;
    content_.StartBody(item.type);
    return lines;
}

void ActionContentFiller::ReceiveEnd(std::uint64_t position) {
    ReceiveLeafEnd(position);
    if (stack_.empty()) return;
    ActionContentItem& item = stack_.back();
    item.ended = true;
    item.endPosition = position;
    content_.ReceiveEnd(item);
    stack_.pop_back();
}

LeafContentFiller::LeafContentFiller(MIMEType type) : topType_(type) {
    ResetContentType(type);
}

DataReceiver& LeafContentFiller::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData("content-type")) return ContentTypeField();
    if (name == ConstData("subject")) return subject_;
    return DigestReceiver::StartField(position, name);
}

LineReceiver& LeafContentFiller::StartBody(std::uint64_t position) {
    LineReceiver& lines = StartLeafBody(position);
    if (first_) {
        first_ = false;
        topType_ = CurrentType();
        if (!ActionContentType::IsActionBody(topType_)) return IgnoreLineReceiver::Instance();
        return lines;
    }
    if (topType_.Value() == ActionContentType::multipartRelated && partCount_ == 0) {
        if (CurrentType().Value() == ActionContentType::ridezeviAction) actionFirst_ = true;
        if (CurrentType().Value() == ActionContentType::analysisTemplate)
            analysisTemplateFirst_ = true;
    }
    return lines;
}

void LeafContentFiller::ReceiveEnd(std::uint64_t position) {
    const MIMEType ended = CurrentType();
    ReceiveLeafEnd(position);
    if (topType_.Value() == ActionContentType::multipartRelated &&
        ActionContentType::IsScript(ended))
        ++partCount_;
}
