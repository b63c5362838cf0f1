// ActionContent: the body of one content message as the actions, analyses and offers use it:
// the title, the description's byte range and the list of parts (action scripts and others) with
// their byte ranges, counted from the start of the message that was read. ActionContentFiller
// reads a message's byte range from its content file into an ActionContent and stops early at an
// analysis. LeafContentFiller reads the parts of one multipart/related message while a content
// file is indexed, only to learn whether its first script part is an action or an analysis
// template comes before any script part.
#pragma once

#include "agent/sites/advice/HeaderValueBuffer.h"
#include "agent/sites/content/DigestReceiver.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/MIMEType.h"

#include <cstdint>
#include <string>
#include <vector>

class MessageFile;

// A message whose outermost type, or a part's type, an action body cannot have.
class MessageFormatError : public DebuggableException {};

// The content types that action bodies are judged by.
struct ActionContentType {
    static constexpr std::uint32_t textPlain = 0x0000;
    static constexpr std::uint32_t textHTML = 0x0003;
    static constexpr std::uint32_t octetStream = 0x4000;
    // The five script types application/x-dravin-windows-findfile .. -script.
    static constexpr std::uint32_t firstWindowsScript = 0x4020;
    static constexpr std::uint32_t lastWindowsScript = 0x4024;
    static constexpr std::uint32_t analysisTemplate = 0x4025;
    static constexpr std::uint32_t ridezeviAction = 0x4026;
    static constexpr std::uint32_t ridezeviAnalysis = 0x4027;
    static constexpr std::uint32_t multipartMixed = 0x5000;
    static constexpr std::uint32_t multipartRelated = 0x5009;
    // The code of a type not read yet (and of an unknown major type).
    static constexpr std::uint32_t unknown = 0x7000;

    // text/plain, text/html, the ridezevi analysis, multipart/mixed or multipart/related.
    static bool IsActionBody(MIMEType type);
    // One of the five windows script types or the ridezevi action.
    static bool IsScript(MIMEType type);
    static bool IsDescription(MIMEType type);
};

// One part of a message (or the message itself), positions counted from the start of the range.
struct ActionContentItem {
    // A fresh item whose three positions are `position`.
    explicit ActionContentItem(std::uint64_t position)
        : startPosition(position), bodyPosition(position), endPosition(position) {}

    bool fresh = true;
    bool bodyStarted = false;
    bool ended = false;
    // The reader's nesting depth when the body started.
    std::uint32_t depth = 0;
    MIMEType type{ActionContentType::unknown};
    std::uint64_t startPosition;
    std::uint64_t bodyPosition;
    std::uint64_t endPosition;
    // The part's subject in UTF-8.
    std::string subject;
    // The part's content-id without spaces and tabs at either end.
    std::string contentId;
};

class ActionContent {
public:
    ActionContent() = default;

    const ActionContentItem& operator[](std::size_t index) const { return items[index]; }
    std::size_t Count() const { return items.size(); }

    // The outermost body starts (later calls do nothing): MessageFormatError unless its type
    // can be an action body.
    void StartBody(MIMEType type);
    // A part (or at last the outermost message) ended: it gives the description or joins the
    // items, by the outermost type; MessageFormatError for a part an action cannot have.
    void ReceiveEnd(const ActionContentItem& item);

    // In the order in which the parts ended.
    std::vector<ActionContentItem> items;
    MIMEType topType{ActionContentType::unknown};
    bool firstBody = true;
    bool descriptionSeen = false;
    std::uint64_t descriptionStart = 0;
    std::uint64_t descriptionEnd = 0;
    std::string descriptionSubject;
    std::string title;
};

class ActionContentFiller : public DigestReceiver {
public:
    // Reads the bytes [start, end) of `file`, the range of one content message from the start of
    // its header, into `content`. Reading that meets an analysis stops there and sets one of the
    // two found flags; a MessageFormatError and the file's errors pass on.
    ActionContentFiller(ActionContent& content, MessageFile& file, std::uint64_t start,
                        std::uint64_t end);

    bool FoundNewStyleAnalysis() const { return foundNewStyleAnalysis_; }
    bool FoundAnalysisTemplate() const { return foundAnalysisTemplate_; }
    // The last site-context and dravin-context values read (no user reads them yet).
    std::string_view SiteContext() const { return siteContext_.Text(); }
    std::string_view DravinContext() const { return dravinContext_.Text(); }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    std::vector<ActionContentItem> stack_;
    ActionContent& content_;
    // Never cleared between parts: a part without the header sees the last value read.
    HeaderValueBuffer subject_{256};
    HeaderValueBuffer contentId_{256};
    HeaderValueBuffer siteContext_{1024};
    HeaderValueBuffer dravinContext_{40};
    bool foundNewStyleAnalysis_ = false;
    bool foundAnalysisTemplate_ = false;
};

class LeafContentFiller : public DigestReceiver {
public:
    // For a message of type `type`; only the code is known, so its parts are split on lines
    // that begin with "--", and a line that begins with "----" ends them.
    explicit LeafContentFiller(MIMEType type);

    // An analysis template part came before any script part.
    bool AnalysisTemplateFirst() const { return analysisTemplateFirst_; }
    // The first script part is a ridezevi action.
    bool ActionFirst() const { return actionFirst_; }

    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // The first call takes the message's own body and returns the receiver of its lines.
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    std::uint32_t partCount_ = 0;
    HeaderValueBuffer subject_{256};
    bool analysisTemplateFirst_ = false;
    bool actionFirst_ = false;
    MIMEType topType_;
    bool first_ = true;
};
