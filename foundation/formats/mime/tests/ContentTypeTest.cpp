/*
 * Reads field values, whole and cut into pieces, and checks what the receiver keeps of them: the
 * type code, the boundary, the character set, the protocol and the hash algorithms. A
 * StructuredFieldMaker takes the bytes between Start and ReceiveEnd and reports to a
 * ContentTypeReceiver, which is queried only after ReceiveEnd. One receiver may read several
 * fields in turn, and nothing of an earlier field may show in a later one. The table of type codes
 * and the reader of decimal numbers are tested on their own at the end.
 */
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/formats/mime/MIMEType.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the value in pieces cut after every `pieceSize` bytes (0: one piece).
void ReadContentType(ContentTypeReceiver& receiver, const std::string& value,
                     std::size_t pieceSize = 0) {
    StructuredFieldMaker maker(receiver);
    maker.Start();
    // The step is at least 1, so the loop always advances. An empty value never enters it: the
    // maker then gets Start and ReceiveEnd with no Receive between them. The last piece may be
    // shorter, as substr stops at the end: "foo/bar" in threes goes in as "foo", "/ba" and "r".
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(value.size(), 1) : pieceSize;
    for (std::size_t at = 0; at < value.size(); at += step)
        maker.Receive(ConstData(std::string_view(value).substr(at, step)));
    maker.ReceiveEnd();
}

// One field value with what the receiver must hold after it. An empty `boundary` stands for a
// field that gives none, while `charset` is never empty: "iso-8859-1" is expected where the field
// names no character set.
struct TypeCase {
    std::string value;
    std::uint32_t type;
    std::string boundary;
    std::string charset;
};

// Type names match in either case, and the character set comes out in lower case ("UTF-8" as
// "utf-8"), but a boundary keeps its case, since it must match the delimiter lines byte for byte.
// Comments in parentheses are skipped, even between "charset=" and its value. A type without a
// subtype, such as "multipart", reads as text/plain (0x0000), and an unknown one, such as
// "foo/bar", as 0x7000.
TEST(ContentTypeReceiver, ReadsTypeAndParametersWhateverThePieces) {
    const std::vector<TypeCase> cases = {
        {"Multipart/Signed; Boundary=\"AbC\"; micalg=SHA1", 0x500B, "AbC", "iso-8859-1"},
        {"text/plain; charset=UTF-8", 0x0000, "", "utf-8"},
        {"text/plain (the body) ; charset=(x) us-ascii", 0x0000, "", "us-ascii"},
        {"application/x-pkcs7-signature", 0x4018, "", "iso-8859-1"},
        {"application/pkcs7-signature", 0x4018, "", "iso-8859-1"},
        {"multipart/x-directory", 0x500E, "", "iso-8859-1"},
        {"multipart/x-directory2", 0x500D, "", "iso-8859-1"},
        {"application/\"vnd.ms-excel\"", 0x4019, "", "iso-8859-1"},
        {"multipart/related; boundary=\"a\\\"b\"", 0x5009, "a\"b", "iso-8859-1"},
        {"multipart", 0x0000, "", "iso-8859-1"},
        {"", 0x0000, "", "iso-8859-1"},
        {"foo/bar", 0x7000, "", "iso-8859-1"},
    };
    // The folding of case and the lookups must not depend on the locale of the process, so each
    // case runs under both.
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const TypeCase& c : cases) {
            // 0 feeds the value whole. With 1 each token, quoted string and escape is cut at every
            // possible place, so state lost between two Receive calls would show.
            for (std::size_t pieces : {0, 1, 2, 3}) {
                SCOPED_TRACE(c.value + " in pieces of " + std::to_string(pieces));
                ContentTypeReceiver receiver;
                // The receiver is given another type beforehand. The empty value and the bare
                // "multipart" still expect 0x0000, so a field sets its own default and doesn't
                // inherit the type of the reset.
                receiver.Reset(MIMEType::messageRFC822);
                ReadContentType(receiver, c.value, pieces);
                EXPECT_EQ(receiver.Type().Value(), c.type);
                EXPECT_EQ(receiver.Boundary(), c.boundary);
                EXPECT_EQ(receiver.CharacterSet(), c.charset);
            }
        }
    }
}

// MajorType() and Type() can disagree. For "Multipart" alone the major type is kept as multipart,
// while Type() falls back to text/plain because there is no subtype to look up.
TEST(ContentTypeReceiver, MajorTypeOfAnEmptyOrUnknownFieldIsUnrecognised) {
    ContentTypeReceiver receiver;
    ReadContentType(receiver, "");
    EXPECT_EQ(receiver.MajorType(), MIMEMajorType::unrecognised);
    ReadContentType(receiver, "Multipart");
    EXPECT_EQ(receiver.MajorType(), MIMEMajorType::multipart);
    EXPECT_EQ(receiver.Type(), MIMEType::textPlain);
}

// Special characters count only inside quotes. The unquoted dot of "vnd.ms-excel" and the unquoted
// comma of "sha1,sha256" are refused here, while the quoted forms are read in the other tests. A
// line break is refused too, so the value must be passed without the CR LF that ends its field.
TEST(ContentTypeReceiver, MalformedValuesThrowInvalidMIMEData) {
    for (const std::string value :
         {"application/vnd.ms-excel", "multipart/signed; micalg=sha1,sha256", "text/plain\r\n",
          "text/plain; a=\x01", "text@plain", "text/plain:x", "text/plain;a=b,"}) {
        SCOPED_TRACE(value);
        ContentTypeReceiver receiver;
        EXPECT_THROW(ReadContentType(receiver, value), InvalidMIMEData);
    }
}

// An overlong boundary is no error: of 100 bytes the first 80 are kept and the rest dropped.
TEST(ContentTypeReceiver, CutsOverlongValuesAndKeepsTheLastOfARepeatedParameter) {
    ContentTypeReceiver receiver;
    ReadContentType(receiver, "multipart/signed; boundary=" + std::string(100, 'b'));
    EXPECT_EQ(receiver.Boundary(), std::string(80, 'b'));
    ReadContentType(receiver, "multipart/signed; boundary=one; boundary=two; protocol=\"P/Q\"");
    EXPECT_EQ(receiver.Boundary(), "two");
    EXPECT_EQ(receiver.Protocol(), "P/Q");
    // A later field starts from scratch.
    ReadContentType(receiver, "text/plain");
    EXPECT_EQ(receiver.Boundary(), "");
    EXPECT_EQ(receiver.Protocol(), "");
}

// The first piece ends right behind the backslash, so the maker must remember the open escape
// until the next Receive. Otherwise the quote that begins the second piece would close the string,
// and y would fall outside it. The expected value is x, a quote and y.
TEST(ContentTypeReceiver, AnEscapeCutBetweenPiecesKeepsTheEscapedByte) {
    ContentTypeReceiver receiver;
    StructuredFieldMaker maker(receiver);
    maker.Start();
    maker.Receive(ConstData("multipart/mixed; boundary=\"x\\"));
    maker.Receive(ConstData("\"y\""));
    maker.ReceiveEnd();
    EXPECT_EQ(receiver.Boundary(), "x\"y");
}

TEST(ContentTypeReceiver, ReadsTheMicalgList) {
    ContentTypeReceiver receiver;
    ReadContentType(receiver, "multipart/signed; micalg=\"sha-256, rsa-md5, foo\"");
    // Names are accepted in several spellings ("sha-256", "rsa-md5"), and the unknown "foo" is
    // left out without failing the field.
    EXPECT_EQ(receiver.Micalg(), HashAlgorithmSet(nidSHA256, nidMD5));
    ReadContentType(receiver, "multipart/signed; micalg=\" sha256 ; sha1 \"");
    // ";" is no separator inside the quoted list: the name "sha256;sha1" is unknown.
    EXPECT_TRUE(receiver.Micalg().Empty());
    // Unlike an unknown name, which is ignored, a name of 21 characters is an error, and of
    // another kind than malformed syntax: DataOverflow, not InvalidMIMEData.
    EXPECT_THROW(
        ReadContentType(receiver, "multipart/signed; micalg=\"" + std::string(21, 's') + "\""),
        DataOverflow);
}

// The top hexadecimal digit of a code tells the major type: 3 video, 4 application, 5 multipart, 6
// message, 7 unrecognised. Name() may hold capitals ("PKCS7-Signature") and returns null for a
// code without a name, so its result needs a check before it is used as a string.
TEST(MIMEType, NamesAndLookups) {
    EXPECT_STREQ(MIMEType(0x4021u).Name(), "x-Dravin-Windows-Shell");
    EXPECT_STREQ(MIMEType(0x4018u).Name(), "PKCS7-Signature");
    EXPECT_STREQ(MIMEType(0x500Du).Name(), "x-directory");
    EXPECT_EQ(MIMEType(0x7000u).Name(), nullptr);
    EXPECT_EQ(MIMEType(0x4030u).Name(), nullptr);
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::application, ConstData("x-sh")), 0x402Au);
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-findfile")),
              0x4020u);
    // Lookup compares exactly and knows the lower case names: "x-sh" gives 0x402A, but "X-Sh"
    // gives 0x4030, the nameless code for an unknown application subtype. Callers must fold the
    // case first.
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::application, ConstData("X-Sh")), 0x4030u);
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::multipart, ConstData("digest")), 0x5002u);
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::message, ConstData("rfc822")), 0x6000u);
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::video, ConstData("x-mpeg")), 0x3000u);
    // With an unrecognised major type the subtype makes no difference: even "plain" gives 0x7000.
    EXPECT_EQ(MIMEType::Lookup(MIMEMajorType::unrecognised, ConstData("plain")), 0x7000u);
    EXPECT_STREQ(MIMEMajorType(MIMEMajorType::multipart).Name(), "multipart");
    EXPECT_EQ(MIMEMajorType(MIMEMajorType::unrecognised).Name(), nullptr);
}

// 99 stands for "not written": the maker stores a number only if the whole text is one. Blanks are
// skipped even between digits, so "4 2" is 42. 4294967295 is the largest value of 32 bits;
// 4294967296 is one more and leaves the 99 in place, as do a sign, a letter and a text without
// digits.
TEST(IntegerMaker, ReadsNumbersAndKeepsTheResultForAnythingElse) {
    struct Case {
        std::string text;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {" 42 ", 42},
        {"4 2", 42},
        {"\t7", 7},
        {"42x", 99},
        {"", 99},
        {"4294967296", 99},
        {"4294967295", 4294967295u},
        {"-1", 99},
        {" ", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t result = 99;
        IntegerMaker maker;
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
            // Set again for each pass, or the number stored by the first pass would hide a failure
            // of the second. The same maker is bound anew as well, which shows that it carries no
            // digits over.
            result = 99;
            DataReceiver& receiver = maker(result);
            receiver.Start();
            if (piece == 0)
                receiver.Receive(ConstData(std::string_view(c.text)));
            else
                for (char ch : c.text)
                    receiver.Receive(ConstData(&ch, 1));
            receiver.ReceiveEnd();
            EXPECT_EQ(result, c.expected);
        }
    }
    // Unbound: read and dropped.
    IntegerMaker maker;
    StartReceiveAndEnd(maker(), ConstData("12"));
}

} // namespace
