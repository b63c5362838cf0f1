// The recursive reader of MIME messages with nested parts.
//
// MessagePartMaker sits between a MessageMaker and a MessagePartReceiver. It reads the
// "content-type" field of every message and part (the field still reaches the receiver too) and,
// when the receiver asks for it (RecurseStartBody), splits the body into its parts with a splitter
// from the receiver's factory; each part comes back to this maker as a message of its own, so the
// receiver sees the parts of every depth in document order:
//
//     Start, fields, RecurseStartBody(multipart) -> true,
//         Start, fields, StartBody, lines, ReceiveEnd       (a leaf part)
//         ...
//     RecurseEnd(multipart)
//
// A message without Content-Type has the type its receiver's DefaultMessageType gives for the
// enclosing type (message/rfc822 inside multipart/digest, text/plain elsewhere; the outermost
// message counts as inside message/rfc822). At most `maximumDepth` messages may be open at once:
// the next one throws InvalidMIMEData, so that a document nested without end cannot exhaust the
// stack of the chain of readers. DigestSplitterFactory is the factory of plain multipart bodies.
#pragma once

#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataTee.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Makes the line receiver that splits one multipart body into messages for a target.
class MessageSplitterFactory {
public:
    virtual ~MessageSplitterFactory() = default;

    // The receiver of a body whose parts go, each as one message, to `target`; the boundary is
    // `contentType`'s. It stays valid until it is released.
    virtual LineReceiver& CreateSplitter(MessageReceiver& target,
                                         ContentTypeReceiver& contentType) = 0;
    // The body is done.
    virtual void Release(LineReceiver& splitter) = 0;
};

class MessagePartReceiver : public MessageReceiver {
public:
    // StartBody and ReceiveEnd of MessageReceiver are those of leaf messages.

    // Whether the body of a message of `type` is split into parts; when true, the parts follow
    // as messages and RecurseEnd ends the message instead of ReceiveEnd.
    virtual bool RecurseStartBody(std::uint64_t position, MIMEType& type) = 0;
    // A split message of `type` ended.
    virtual void RecurseEnd(std::uint64_t position, MIMEType& type) = 0;
    // The factory of the splitter of a body of `type`.
    virtual MessageSplitterFactory& SplitterFactory(MIMEType& type) = 0;
    // The type of a part without Content-Type inside a message of type `parent`.
    // optional: a part without a Content-Type is text/plain, or message/rfc822 inside a digest, as
    // the standard says
    virtual MIMEType DefaultMessageType(MIMEType& parent);
};

// Splits a multipart body at its boundary, each part read as a message by a MessageMaker. The
// makers and splitters of nested bodies are kept for reuse.
class DigestSplitterFactory : public MessageSplitterFactory {
public:
    DigestSplitterFactory() = default;
    DigestSplitterFactory(const DigestSplitterFactory&) = delete;
    DigestSplitterFactory& operator=(const DigestSplitterFactory&) = delete;

    LineReceiver& CreateSplitter(MessageReceiver& target,
                                 ContentTypeReceiver& contentType) override;
    // Only the splitter made last is released; any other is left until those after it go.
    void Release(LineReceiver& splitter) override;

private:
    struct Reader {
        MessageMaker message;
        MultipartSplitter splitter;
    };
    std::vector<std::unique_ptr<Reader>> readers_;
    std::size_t inUse_ = 0;
};

class MessagePartMaker : public MessageReceiver {
public:
    // Messages open at once, the outermost included.
    static constexpr std::size_t maximumDepth = 64;

    explicit MessagePartMaker(MessagePartReceiver& receiver);
    MessagePartMaker(const MessagePartMaker&) = delete;
    MessagePartMaker& operator=(const MessagePartMaker&) = delete;
    ~MessagePartMaker() override;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

    // Forgets every open message (releasing their splitters): for reuse after a failure.
    void Reset();

    // The number of messages open now.
    std::size_t Depth() const { return types_.size(); }

private:
    struct Parent {
        MessageSplitterFactory* factory;
        LineReceiver* splitter;
    };
    void PopParent();

    std::vector<Parent> parents_;
    std::vector<MIMEType> types_;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    DataTee2 tee_;
    bool split_ = true;
    MessagePartReceiver& receiver_;
    MIMEType current_ = MIMEType::messageRFC822;
};
