// DigestReceiver: the base of every reader of content message files. It receives the events of a
// parsed message (MessageReceiver), opens the containers of the file (multipart/digest,
// multipart/signed with its signature parts dropped, message/rfc822) so that the messages inside
// them reach the same receiver nested between their container's StartBody and ReceiveEnd, and
// keeps the positions and the content type of the message being read. A part of a digest without
// content-type is a message/rfc822; everywhere else the default is text/plain. Leaf containers
// (multipart/mixed, multipart/related, unknown multipart subtypes) are opened only through
// StartLeafBody. Nesting deeper than maxDepth messages throws InvalidMIMEData, as does a
// malformed content-type; the caller fails the file.
#pragma once

#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/LineMaker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DigestReceiver : public MessageReceiver {
public:
    // Messages open at once, containers included; one more fails the file.
    static constexpr unsigned maxDepth = 64;

    DigestReceiver();
    DigestReceiver(const DigestReceiver&) = delete;
    DigestReceiver& operator=(const DigestReceiver&) = delete;
    ~DigestReceiver() override;

    void Start(std::uint64_t position) override;
    // The base ignores every field; subclasses return ContentTypeField() for "content-type".
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;
    // StartBody for readers that also read the parts of multipart/mixed, multipart/related and
    // unknown multipart bodies; a message so started ends with ReceiveLeafEnd.
    virtual LineReceiver& StartLeafBody(std::uint64_t position);
    // Prepares the reader for a new file.
    virtual void Reset();

    void ReceiveLeafEnd(std::uint64_t position);
    // The current message is multipart/related with the type parameter of a new-style analysis.
    bool AnalysisType() const;

    bool IgnoreBody() const { return ignoreBody_; }
    unsigned Depth() const { return depth_; }
    std::uint64_t StartPosition() const { return startPosition_; }
    // The body position of the current message; after its ReceiveEnd, its end position.
    std::uint64_t BodyPosition() const { return bodyPosition_; }
    MIMEType CurrentType() const { return currentType_; }
    const ContentTypeReceiver& ContentType() const { return contentType_; }

protected:
    // The receiver of a "content-type" value.
    DataReceiver& ContentTypeField();
    // The current message's type becomes `type`, its parameters emptied (for a reader that
    // takes over a body whose header another reader read).
    void ResetContentType(MIMEType type) { contentType_.Reset(type); }

private:
    struct Container;

    // Passes a content-type value to the structured-field parser; a value too long for one of
    // its fixed buffers (a hash name in "micalg") is malformed: InvalidMIMEData.
    class ContentTypeValue : public DataReceiver {
    public:
        explicit ContentTypeValue(StructuredFieldMaker& maker) : maker_(maker) {}
        void Start() override;
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override;
        using DataReceiver::Receive;

    private:
        StructuredFieldMaker& maker_;
    };

    Container& PushContainer();
    void PopContainer();
    LineReceiver& OpenParts(bool removeSignature);
    LineReceiver& OpenMessage();
    void PopType();

    bool ignoreBody_ = false;
    unsigned depth_ = 0;
    std::uint64_t startPosition_ = 0;
    std::uint64_t bodyPosition_ = 0;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeMaker_;
    ContentTypeValue contentTypeValue_{contentTypeMaker_};
    MIMEType currentType_ = MIMEType::messageRFC822;
    std::vector<MIMEType> types_;
    // One element per open container; elements are kept for reuse after they are popped.
    std::vector<std::unique_ptr<Container>> containers_;
    std::size_t openContainers_ = 0;
};

// DigestMaker: feeds the bytes of one content file, in pieces of any size, to a DigestReceiver as
// one message starting at position 0. The receiver is reset at Start and again at ReceiveEnd; an
// empty file produces no events.
class DigestMaker : public DataReceiver {
public:
    explicit DigestMaker(DigestReceiver& receiver) : receiver_(receiver) {}

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DigestReceiver& receiver_;
    MessageMaker message_{receiver_};
    LineMaker lines_{message_};
    bool started_ = false;
};

// Reads the whole content of `reader` as one file for `receiver`.
void ReadDigest(DataReader& reader, DigestReceiver& receiver);
