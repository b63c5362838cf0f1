// MastheadPartLocator: the MessageReceiver of a masthead's body parts. It records where the body
// of each kind of part lies in the masthead file (the icon, the description, the operator list
// and the encryption certificate) and keeps nothing of the content: readers read those bytes
// again from the file. A multipart/signed part is unwrapped (its signature dropped unchecked) and
// the entity inside is classified in its place; parts of other types are skipped. When a kind
// occurs more than once, the last one counts.
#pragma once

#include "agent/masthead/FirstSignedPart.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Byte offsets (start, end) of the bodies of a masthead's parts; start equal to end is an absent
// part.
struct MastheadPartSet {
    struct Range {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        bool IsEmpty() const { return start == end; }
        friend bool operator==(const Range&, const Range&) = default;
    };
    Range icon;
    Range description;
    Range operatorList;
    Range encryptionCertificate;
    friend bool operator==(const MastheadPartSet&, const MastheadPartSet&) = default;
};

class MastheadPartLocator : public MessageReceiver {
public:
    // A Content-ID is kept up to this many bytes.
    static constexpr std::size_t contentIDCapacity = 256;
    // Signed layers around one part that are unwrapped; deeper nesting is refused (NotAMasthead).
    static constexpr std::size_t maximumSignedLayers = 8;

    static const char* OperatorListContentID() { return "Operator-List"; }
    static const char* EncryptionCertificateContentID() { return "Encryption-Certificate"; }

    MastheadPartLocator() = default;
    MastheadPartLocator(const MastheadPartLocator&) = delete;
    MastheadPartLocator& operator=(const MastheadPartLocator&) = delete;

    // Clears the part set and binds it; returns the locator.
    MessageReceiver& operator()(MastheadPartSet& parts);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    // Throws RequiredValueWouldOverflow when the part starts or ends beyond 32 bits.
    void ReceiveEnd(std::uint64_t position) override;

private:
    struct SignedLayer {
        SignedLayer(MessageReceiver& locator, const std::string& boundary)
            : message(locator), firstPart(boundary, message) {}
        MessageMaker message;
        FirstSignedPart firstPart;
    };

    MastheadPartSet& Parts() const;
    void Store(std::uint64_t end);

    MastheadPartSet* parts_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeMaker_;
    std::string contentID_;
    BoundedCopy contentIDCopy_;
    std::uint64_t bodyStart_ = 0;
    // Set when an entity has ended: the ends that follow close signed layers.
    bool entityEnded_ = false;
    std::vector<std::unique_ptr<SignedLayer>> layers_;
};
