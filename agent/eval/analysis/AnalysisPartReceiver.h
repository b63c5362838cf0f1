// AnalysisPartReceiver: the base of the readers of analysis content. It walks the parts of a MIME
// message with a MessagePartMaker the way every analysis reader does: the bodies of
// multipart/digest, multipart/related and multipart/signed are split into their parts, each read
// as a message by the same receiver, at any depth up to the walker's limit (beyond it
// InvalidMIMEData); no other body is opened. A malformed "content-type" value makes the part's
// type unrecognised rather than failing the message. Positions are those of the whole input, so
// they count from the first byte of the message that was read.
//
// The message is fed to Reader(), not to the receiver itself. A subclass calls Start of this base
// from its own, and gets the leaf parts' StartBody and ReceiveEnd with PartType() known.
#pragma once

#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/mime/MessagePartMaker.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <cstdint>
#include <memory>

class AnalysisPartReceiver : public MessagePartReceiver {
public:
    AnalysisPartReceiver();
    AnalysisPartReceiver(const AnalysisPartReceiver&) = delete;
    AnalysisPartReceiver& operator=(const AnalysisPartReceiver&) = delete;
    ~AnalysisPartReceiver() override;

    // What the message's lines are parsed for (through a MessageMaker); it starts every message
    // afresh, also after an earlier reading failed.
    MessageReceiver& Reader();

    // A part begins: its type is text/plain until a "content-type" field says otherwise.
    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    // A leaf part ends.
    void ReceiveEnd(std::uint64_t position) override;

    bool RecurseStartBody(std::uint64_t position, MIMEType& type) override;
    // optional: a nested part's lines went to the analysis as they came, so leaving it has nothing
    // to finish
    void RecurseEnd(std::uint64_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType& type) override;

    // The bodies whose parts are read: multipart/digest, multipart/related and multipart/signed.
    static bool RecurseStartBody(MIMEType type);

protected:
    MIMEType PartType() const;
    // Forgets the current part's content type.
    void ClearContentType();

private:
    class Guard;
    class GuardedFactory;

    std::unique_ptr<MessagePartMaker> walker_;
    std::unique_ptr<Guard> guard_;
    std::unique_ptr<GuardedFactory> factory_;
    MIMEType partType_ = MIMEType::textPlain;
    bool contentTypeMalformed_ = false;
};
