// Reading an action group's headers. An action group is one message in a site's message file, at a
// known byte range; scheduling needs only its headers, so ReadActionGroup hands them to an
// ActionGroupHeaderReceiver and stops where the body begins, once the body's type is known to be
// that of an action group (multipart/digest, or multipart/related of type
// "application/x-tarnel-ridezevi-action").
#pragma once

#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

// The headers were read and the body has an action group's type.
struct ActionGroupHeadersComplete {};
// Anything else: a wrong body type, a message without a body, malformed headers.
struct ActionGroupHeaderError {};

class ActionGroupMaker : public MessageReceiver {
public:
    ActionGroupMaker() = default;
    ActionGroupMaker(const ActionGroupMaker&) = delete;
    ActionGroupMaker& operator=(const ActionGroupMaker&) = delete;

    // Binds both receivers, starts from message/rfc822 and resets the header receiver.
    MessageReceiver& operator()(ActionGroupHeaderReceiver& headers, LineReceiver& body);
    // The input ends: a body that only begins now is a message cut inside its headers.
    void EndOfInput() { inputEnded_ = true; }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    // Throws ActionGroupHeadersComplete (after the header receiver's ReceiveEnd) for an action
    // group's body type, ActionGroupHeaderError otherwise.
    LineReceiver& StartBody(std::uint64_t position) override;
    // Throws ActionGroupHeaderError: the message had no body.
    void ReceiveEnd(std::uint64_t position) override;

private:
    ActionGroupHeaderReceiver* headers_ = nullptr;
    LineReceiver* body_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    MIMEType current_ = MIMEType::messageRFC822;
    bool inputEnded_ = false;
};

// Reads the headers of the message at `byteRange` of `location` into `headers`. Returns only by
// exception: ActionGroupHeadersComplete on success, ActionGroupHeaderError on failure; errors of
// the file layer propagate unchanged.
[[noreturn]] void ReadActionGroup(const FileLocation& location,
                                  const Range<std::uint64_t>& byteRange,
                                  ActionGroupHeaderReceiver& headers);
