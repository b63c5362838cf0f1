// AnalysisPartReceiver: the base of the readers of analysis content. It walks the parts of a MIME
// message the way every analysis reader does: the bodies of multipart/digest, multipart/related
// and multipart/signed are split into their parts, each read as a message by the same receiver
// (nested between the container's StartBody and ReceiveEnd), at any depth; no other body is
// opened. It also reads the "content-type" field of the part being read; a malformed value makes
// the part's type unrecognised rather than failing the message. Positions are those of the whole
// input, so they count from the first byte of the message that was read.
//
// A subclass calls Start and ReceiveEnd of this base from its own, begins its StartBody with
// OpenParts, and hands "content-type" to ContentTypeField.
#pragma once

#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AnalysisPartReceiver : public MessageReceiver {
public:
    // Messages open at once, containers included; one more throws InvalidMIMEData.
    static constexpr std::size_t maxDepth = 64;

    AnalysisPartReceiver();
    AnalysisPartReceiver(const AnalysisPartReceiver&) = delete;
    AnalysisPartReceiver& operator=(const AnalysisPartReceiver&) = delete;
    ~AnalysisPartReceiver() override;

    // A part begins: its type is text/plain until a "content-type" field says otherwise.
    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    // A part ends; the parts of its body, when it had any, are done.
    void ReceiveEnd(std::uint64_t position) override;

    // The bodies whose parts are read: multipart/digest, multipart/related and multipart/signed.
    static bool RecurseStartBody(MIMEType type);

protected:
    // The receiver of the current part's "content-type" value.
    DataReceiver& ContentTypeField();
    MIMEType PartType() const;
    // Forgets the current part's content type.
    void ClearContentType();
    // When the current part's body is one whose parts are read, the receiver that splits it into
    // parts for this receiver; otherwise null.
    LineReceiver* OpenParts();

private:
    struct Container;
    class ContentTypeValue;

    std::vector<bool> openedParts_;
    std::vector<std::unique_ptr<Container>> containers_;
    std::size_t openContainers_ = 0;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeMaker_;
    std::unique_ptr<ContentTypeValue> contentTypeValue_;
    bool contentTypeMalformed_ = false;
};
