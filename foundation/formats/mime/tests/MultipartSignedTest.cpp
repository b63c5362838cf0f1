// The separating reader of multipart/signed documents: exactly the signed part's lines to the
// ignorer's receiver, the signature parts apart, the "micalg" algorithms handed over, and
// NotASignedMessage for any other document, fed whole or byte by byte.
#include "foundation/formats/mime/MultipartSigned.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/mime/tests/MimeFeeding.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The signed part starts behind the first "--S" line at 173 and ends at 205, right behind "B": the
// break before the next delimiter is not part of it. Tests check these offsets, so a change to any
// line above the signed part moves them.
const std::string document = "MIME-Version: 1.0\r\n"
                             "Content-Type: multipart/signed; protocol=\"application/"
                             "x-pkcs7-signature\"; micalg=\"sha1, sha256\"; boundary=\"S\"\r\n"
                             "\r\n"
                             "This is an S/MIME signed message\r\n"
                             "\r\n"
                             "--S\r\n"
                             "Content-Type: text/plain\r\n"
                             "\r\n"
                             "A\r\n"
                             "B\r\n"
                             "--S\r\n"
                             "Content-Type: application/x-pkcs7-signature\r\n"
                             "\r\n"
                             "c2lnbmF0dXJl\r\n"
                             "--S--\r\n";

// Records the parts in turn and the micalg it was given.
class SignedPartsRecorder : public MultipartSignedReceiver {
public:
    void Start() override { events.push_back("Start"); }
    // The algorithms arrive together with the request for the receiver, before the first signed
    // line, so a hash can be set up ahead of the data.
    LineReceiver& StartSignedPart(HashAlgorithmSet micalg) override {
        algorithms = micalg;
        events.push_back("Signed");
        return signedPart;
    }
    LineReceiver& StartSignaturePart() override {
        events.push_back("Signature");
        return signature;
    }
    void ReceiveEnd() override { events.push_back("End"); }

    Events events;
    HashAlgorithmSet algorithms;
    RecordingLineReceiver signedPart, signature;
};

// The part must come through byte for byte, header and empty line included, since a signature
// covers them too. A lost or added line break would change the hash.
TEST(MultipartSignedSplitter, TheIgnorerGetsExactlyTheSignedPart) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        RecordingLineReceiver signedPart;
        MultipartSignedSignatureIgnorer ignorer;
        MultipartSignedSplitter splitter;
        MimeTesting::FeedMessage(splitter(ignorer(signedPart)), document, piece);
        std::string text;
        // Joins the texts and turns each break into "|", so the result doesn't depend on how the
        // pieces were cut. No "|" follows the B, because that break belongs to the delimiter.
        for (const std::string& event : signedPart.events)
            if (event.starts_with("T:"))
                text += event.substr(2);
            else if (event.starts_with("Break"))
                text += "|";
        EXPECT_EQ(text, "Content-Type: text/plain||A|B") << piece;
        EXPECT_EQ(signedPart.events.front(), "Start(173)");
        EXPECT_EQ(signedPart.events.back(), "End(205)");
    }
}

TEST(MultipartSignedSplitter, EachLaterPartIsASignaturePart) {
    SignedPartsRecorder recorder;
    MultipartSignedSplitter splitter;
    MimeTesting::FeedMessage(splitter(recorder), document);
    EXPECT_EQ(recorder.events, (Events{"Start", "Signed", "Signature", "End"}));
    EXPECT_EQ(recorder.algorithms, HashAlgorithmSet(nidSHA1, nidSHA256));
    // Event 0 is the start of the part, so its first text is event 1. The signature part is
    // delivered with its header, which the receiver has to read itself.
    EXPECT_EQ(recorder.signature.events[1], "T:Content-Type: application/x-pkcs7-signature");
}

TEST(MultipartSignedSplitter, AnyOtherDocumentIsNotASignedMessage) {
    std::string mixed = document;
    // Only the type is replaced; the protocol, micalg and boundary parameters stay. The type alone
    // must therefore decide that the document is refused.
    mixed.replace(mixed.find("multipart/signed"), 16, "multipart/mixed");
    for (const std::string& other :
         {mixed, std::string("Subject: none\r\n\r\nbody\r\n"), std::string()}) {
        // A document without Content-Type and an empty one are refused as well. For the empty one
        // the feeding makes no Receive call at all, so the refusal can't depend on a first line
        // arriving.
        MultipartSignedSignatureIgnorer ignorer;
        MultipartSignedSplitter splitter;
        EXPECT_THROW(
            MimeTesting::FeedMessage(splitter(ignorer(IgnoreLineReceiver::Instance())), other),
            NotASignedMessage)
            << other;
    }
    EXPECT_STREQ(NotASignedMessage().what(), "NotASignedMessage");
}

} // namespace
