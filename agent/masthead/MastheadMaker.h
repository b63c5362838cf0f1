// MastheadMaker: the MessageReceiver of a masthead's signed entity. It hands every header field
// but Content-Type to a MastheadHeaderReceiver, which it resets at the start of every entity, and
// checks the entity's type: multipart/related of the masthead type gives the body's parts, one
// after the other, to the body receiver; multipart/signed is a further signed layer whose first
// part is read again as a signed entity, its signature dropped unchecked; anything else throws
// NotAMasthead. So the header fields of the innermost signed entity are the masthead's.
//
// MastheadFileSplitter is the MessageReceiver of the masthead file as a whole: the separating
// reader of signed documents, which gives the lines of the first part (usually to a MessageMaker
// feeding a MastheadMaker) and drops the signatures, with the demands of a masthead file: a
// multipart/signed entity with a boundary (NotASignedMessage otherwise), whose first part is there
// (MultipartFirstPartMissing) and closed by a delimiter (MultipartPartUnterminated).
//
// Nothing here verifies a signature: these readers serve probes of header values in mastheads
// that were verified when they were stored.
#pragma once

#include "agent/masthead/FirstSignedPart.h"
#include "agent/masthead/MastheadHeaderReceiver.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartSigned.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <cstddef>
#include <memory>
#include <vector>

class MastheadMaker : public MessageReceiver {
public:
    // Signed layers inside the outer one that a masthead may have; deeper nesting is refused
    // (NotAMasthead) rather than followed without bound.
    static constexpr std::size_t maximumSignedLayers = 8;

    MastheadMaker() = default;
    MastheadMaker(const MastheadMaker&) = delete;
    MastheadMaker& operator=(const MastheadMaker&) = delete;

    // Binds the maker, resets `headers` and releases the readers of an earlier use.
    MessageReceiver& operator()(MastheadHeaderReceiver& headers, LineReceiver& body);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    // optional: everything the message carries was handed on as it came, so its end has nothing
    // left to finish
    void ReceiveEnd(std::uint64_t) override {}

private:
    // The readers of one nested signed layer: its first part's lines, parsed as a message for
    // this same maker.
    struct SignedLayer {
        SignedLayer(MastheadMaker& maker, const std::string& boundary)
            : message(maker), firstPart(boundary, message) {}
        MessageMaker message;
        FirstSignedPart firstPart;
    };

    MastheadHeaderReceiver& Headers() const;

    MastheadHeaderReceiver* headers_ = nullptr;
    LineReceiver* body_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeMaker_;
    std::vector<std::unique_ptr<SignedLayer>> layers_;
    MultipartSplitter parts_;
};

class MastheadFileSplitter : public MultipartSignedSplitter {
public:
    explicit MastheadFileSplitter(LineReceiver& signedPart);

    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    // Passes the signed part on and notes where it began and ended.
    class FirstPart : public LineReceiver {
    public:
        explicit FirstPart(LineReceiver& target) : target_(target) {}
        void Start(std::uint64_t position) override;
        void Receive(ConstData text) override { target_.Receive(text); }
        void ReceiveLineBreak(Range<std::uint64_t> range) override {
            target_.ReceiveLineBreak(range);
        }
        void ReceiveEnd(std::uint64_t position) override;
        using LineReceiver::Receive;

        bool started = false;
        std::uint64_t end = 0;

    private:
        LineReceiver& target_;
    };

    FirstPart firstPart_;
    MultipartSignedSignatureIgnorer ignorer_;
};

// Reads the masthead file at `location` and gives the header fields of its signed entity to
// `headers`, without checking any signature. Throws the errors of MastheadErrors.h for a file
// that is not a masthead and the file layer's errors for one that cannot be read.
void ReadMastheadHeaders(const FileLocation& location, MastheadHeaderReceiver& headers);
