// Multipart bodies written part by part: boundaries chosen at random or given and validated, the
// exact bytes of a body, and the content the writer refuses.
#include "foundation/formats/mime/MultipartWriter.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The 73 characters a random boundary may hold. A given boundary may also contain "-" and inner
// spaces.
constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,./:=?";

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

// The body of `parts` (each a list of lines; "" after the last line for a final line break)
// written with CR LF line breaks.
std::string Write(MultipartWriter& writer, const std::vector<std::vector<std::string>>& parts) {
    // The receivers are local, so the writer is bound anew on each call. When it throws, the bytes
    // written so far are lost with them.
    std::string bytes;
    StringReceiver receiver(bytes);
    LineFlattener lines;
    MultipartReceiver& body = writer(lines(LineFlattener::crlf, receiver));
    body.Start(0);
    for (const std::vector<std::string>& part : parts) {
        LineReceiver& content = body.StartPart(0);
        content.Start(0);
        for (std::size_t i = 0; i < part.size(); ++i) {
            // The break goes before each line but the first, so a last line of "" yields a
            // trailing line break. Positions are passed as zeros, as the expected bytes do not
            // depend on them.
            if (i > 0) content.ReceiveLineBreak({0, 0});
            content.Receive(Bytes(part[i]));
        }
        content.ReceiveEnd(0);
        body.EndPart(0);
    }
    body.ReceiveEnd(0);
    return bytes;
}

TEST(MultipartBoundary, ARandomBoundaryIs32CharactersOfTheAlphabet) {
    MultipartWriter first, second;
    const std::string& text = first.Boundary().Text();
    ASSERT_EQ(text.size(), 32u);
    for (const char c : text)
        EXPECT_NE(alphabet.find(c), std::string_view::npos) << c;
    EXPECT_NE(text, second.Boundary().Text());
    // The index wraps around at the alphabet's 73 characters: 83 gives the same character as 10,
    // the first after the ten digits.
    EXPECT_EQ(BoundaryCharacter(0), '0');
    EXPECT_EQ(BoundaryCharacter(72), '?');
    EXPECT_EQ(BoundaryCharacter(73 + 10), 'a');
}

TEST(MultipartBoundary, GivenBoundariesAreValidated) {
    MultipartWriter writer;
    // 70 characters is the longest boundary accepted. Spaces may stand inside it but not at its
    // end.
    for (const std::string& good : {std::string(70, 'x'), std::string("a b (c)+,-./:=?'_Z9")}) {
        EXPECT_NO_THROW(writer.SetBoundary(Bytes(good))) << good;
        EXPECT_EQ(writer.Boundary().Text(), good);
    }
    for (const std::string& bad : {std::string(), std::string(71, 'x'), std::string("trailing "),
                                   std::string("a@b"), std::string("a\"b"), std::string("a\tb")})
        EXPECT_THROW(writer.SetBoundary(Bytes(bad)), BadMultipartBoundary) << bad;

    MultipartBoundary boundary;
    boundary.ChooseNewBoundary(ConstData("prefix"), true);
    // The prefix, a space and the 32 random characters: 6 + 1 + 32 = 39.
    EXPECT_EQ(boundary.Text().size(), 39u);
    EXPECT_TRUE(boundary.Text().starts_with("prefix "));
    EXPECT_THROW(boundary.ChooseNewBoundary(Bytes(std::string(40, 'p')), true),
                 BadMultipartBoundary);
    // The refused text is nevertheless stored: 40 + 1 + 32 = 73 characters, over the limit of 70.
    EXPECT_EQ(boundary.Text().size(), 73u);
}

TEST(MultipartBoundary, AFailingRandomGeneratorGivesNoBoundary) {
    CryptoFunctions failing = Crypto();
    // RAND_bytes reports success with 1, so 0 makes every draw fail while the binding is in scope.
    failing.RAND_bytes = [](unsigned char*, int) { return 0; };
    ScopedCryptoBinding binding(failing);
    MultipartBoundary boundary;
    EXPECT_THROW(boundary.ChooseNewBoundary(ConstData(), true), RAND_bytesFailed);
    // Without the random part no bytes are drawn, so the failing generator does not matter.
    EXPECT_NO_THROW(boundary.ChooseNewBoundary(ConstData("given"), false));
}

TEST(MultipartWriter, WritesTheDelimitersAroundEachPart) {
    MultipartWriter writer;
    writer.SetBoundary(ConstData("X"));
    // The line break that belongs to a delimiter is written even before the first one, so the body
    // begins with CR LF.
    EXPECT_EQ(Write(writer, {{"A"}, {"B"}}), "\r\n--X\r\nA\r\n--X\r\nB\r\n--X--\r\n");
    // A part's own last line break stands before the delimiter's.
    EXPECT_EQ(Write(writer, {{"A", ""}, {"B", "C"}}),
              "\r\n--X\r\nA\r\n\r\n--X\r\nB\r\nC\r\n--X--\r\n");
    // A line that holds the delimiter later on is content.
    EXPECT_EQ(Write(writer, {{"a --X line", "-X", "--"}}),
              "\r\n--X\r\na --X line\r\n-X\r\n--\r\n--X--\r\n");
}

TEST(MultipartWriter, APartLineBeginningWithTheDelimiterRenewsTheBoundary) {
    // What follows the boundary on the line makes no difference; beginning with "--X" is enough
    // for the part to be refused.
    for (const char* line : {"--X", "--X--", "--Xmore"}) {
        MultipartWriter writer;
        writer.SetBoundary(ConstData("X"));
        EXPECT_THROW(Write(writer, {{"first", line}}), PartContainsPartBoundary) << line;
        // The exception leaves the writer with a fresh random boundary in place of X, so the
        // caller can simply write the body again.
        EXPECT_NE(writer.Boundary().Text(), "X");
        EXPECT_EQ(writer.Boundary().Text().size(), 32u);
        // Written again with the renewed boundary, the same part goes through.
        const std::string body = Write(writer, {{"first", line}});
        EXPECT_NE(body.find(std::string("\r\n") + line + "\r\n--"), std::string::npos) << body;
    }
}

TEST(MultipartWriter, ALineBreakInsideAPieceIsRefused) {
    MultipartWriter writer;
    // Line breaks have to arrive through ReceiveLineBreak; even a lone CR inside a piece of text
    // is refused.
    for (const char* piece : {"a\nb", "a\r", "\r\n"})
        EXPECT_THROW(Write(writer, {{piece}}), LineContainsLineBreak) << piece;
}

} // namespace
