// MastheadMaker: the MessageReceiver of a masthead's signed entity. It hands every header field
// but Content-Type to a MastheadHeaderReceiver, which it resets at the start of every entity, and
// checks the entity's type: multipart/related of the masthead type gives the body's parts, one
// after the other, to the body receiver; multipart/signed is a further signed layer whose first
// part is read again as a signed entity, its signature dropped unchecked; anything else throws
// NotAMasthead. So the header fields of the innermost signed entity are the masthead's.
//
// MultipartSignedSplitter is the MessageReceiver of the masthead file as a whole: it requires a
// multipart/signed entity with a boundary (NotASignedMastheadFile otherwise) and gives the lines of
// its first part to a line receiver (usually a MessageMaker feeding a MastheadMaker).
//
// Nothing here verifies a signature: these readers serve probes of header values in mastheads
// that were verified when they were stored.
#pragma once

#include "agent/masthead/FirstSignedPart.h"
#include "agent/masthead/MastheadHeaderReceiver.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <cstddef>
#include <memory>
#include <optional>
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
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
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

class MultipartSignedSplitter : public MessageReceiver {
public:
    explicit MultipartSignedSplitter(LineReceiver& signedPart) : signedPart_(signedPart) {}

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t) override {}

private:
    LineReceiver& signedPart_;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeMaker_;
    std::optional<FirstSignedPart> signatureIgnorer_;
};

// Reads the masthead file at `location` and gives the header fields of its signed entity to
// `headers`, without checking any signature. Throws the errors of MastheadErrors.h for a file
// that is not a masthead and the file layer's errors for one that cannot be read.
void ReadMastheadHeaders(const FileLocation& location, MastheadHeaderReceiver& headers);
