// The TLS parameters: the built-in cipher lists, the process-wide list replaced and read under its
// lock in either locale, and the published token pattern.
#include "agent/webserver/tls/EncryptionCredentials.h"
#include "agent/webserver/tls/TLSCipherList.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Written out again and not taken from the class, so that a change to the built-in list fails a
// test.
const std::string cDefault = "HIGH:!ADH:!AECDH:!kDH:!kECDH:!kRSA:!PSK:!SRP:!SHA1";

template <class E>
std::string Text(const UStringRef<E>& text) {
    // The cast takes one unit as one byte, which holds for the two encodings used here.
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::string Text(const AutoUString<UTF8>& text) {
    // The string is copied out before this returns, so a temporary result of GetCipherList can be
    // passed directly.
    return Text(text.Ref());
}

// The view points into the string, which must outlive it and stay unmodified meanwhile.
UStringRef<UTF8> View(const std::string& text) {
    auto begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

TEST(TLSCipherListTest, TheBuiltInLists) {
    EXPECT_EQ(TLSCipherList::cDefaultCiphersCString, cDefault);
    EXPECT_EQ(cDefault.size(), 50u);
    EXPECT_EQ(Text(TLSCipherList::cDefaultCipherList), cDefault);
    EXPECT_EQ(Text(TLSCipherList::cDefaultCiphersRef), cDefault);
    EXPECT_EQ(std::string(TLSCipherList::cBroaderCiphersCString),
              "HIGH:!ADH:!AECDH:!kDH:!kECDH:!PSK:!SRP");
    // The default list without ":!kRSA" and ":!SHA1", six characters each: 50 - 12 = 38.
    EXPECT_EQ(std::string(TLSCipherList::cBroaderCiphersCString).size(), 38u);
    EXPECT_EQ(Text(TLSCipherList::cDefaultCiphersWithRSA), "HIGH+aRSA");
    EXPECT_EQ(Text(TLSCipherList().GetCipherList()), cDefault);
    // Holds only while the process-wide list is at its default, which is why the test that
    // replaces it also restores it.
    EXPECT_EQ(Text(TLSCipherList::gTLSCipherList.GetCipherList()), cDefault);
}

TEST(TLSCipherListTest, TheTokenPatternAcceptsColonSeparatedTokensOnly) {
    const std::regex pattern(Text(TLSCipherList::cRegExMatchPattern), std::regex::extended);
    struct Case {
        const char* text;
        bool matches;
    };
    // The rejected texts cover an empty list, an empty token in the middle or at either end, and
    // characters outside the set: space, semicolon, newline and the two bytes of an accented
    // letter.
    const Case cases[] = {
        {"HIGH", true},
        {"HIGH:!ADH:+aRSA:ECDHE-RSA-AES128-GCM-SHA256:@STRENGTH:TLS_AES.x_1", true},
        {cDefault.c_str(), true},
        {"", false},
        {"HIGH::MEDIUM", false},
        {":HIGH", false},
        {"HIGH:", false},
        {"HIGH MEDIUM", false},
        {"HIGH;MEDIUM", false},
        {"HIGH\n", false},
        {"H\xc3\xa9GH", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::regex_match(c.text, pattern), c.matches) << c.text;
}

// SetCipherList stores any text as it stands, an empty one as the default list, and leaves the
// list unchanged when the text cannot be carried by the local encoding.
TEST(TLSCipherListTest, SetCipherListInEitherLocale) {
    const std::string accented = "HIGH:caf\xc3\xa9";
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        TLSCipherList list;
        list.SetCipherList(U8("HIGH"));
        EXPECT_EQ(Text(list.GetCipherList()), "HIGH") << locale;
        // Spaces and a comma would fail the token pattern, yet the text is stored, since
        // SetCipherList does not consult the pattern.
        list.SetCipherList(U8("no such list, really"));
        EXPECT_EQ(Text(list.GetCipherList()), "no such list, really") << locale;
        list.SetCipherList(UStringRef<UTF8>());
        EXPECT_EQ(Text(list.GetCipherList()), cDefault) << locale;
        // A text other than the default, so that a list left unchanged by the failure below can be
        // told from one reset to the default.
        list.SetCipherList(U8("MEDIUM"));
        if (std::string(locale) == "C") {
            EXPECT_ANY_THROW(list.SetCipherList(View(accented)));
            EXPECT_EQ(Text(list.GetCipherList()), "MEDIUM");
        } else {
            // The UTF-8 locale can carry the accented letter, so the text survives the conversion
            // both ways.
            list.SetCipherList(View(accented));
            EXPECT_EQ(Text(list.GetCipherList()), accented);
        }
    }
}

TEST(TLSCipherListTest, TheProcessListIsReplacedAndRestored) {
    TLSCipherList::gTLSCipherList.SetCipherList(U8("HIGH"));
    EXPECT_EQ(Text(TLSCipherList::gTLSCipherList.GetCipherList()), "HIGH");
    TLSCipherList::gTLSCipherList.SetCipherList(UStringRef<UTF8>());
    EXPECT_EQ(Text(TLSCipherList::gTLSCipherList.GetCipherList()), cDefault);
}

// Readers on other threads always see one whole text while the list is replaced.
TEST(TLSCipherListTest, ReadersSeeWholeTextsWhileTheListChanges) {
    TLSCipherList list;
    // This text is longer than the default, so a mixture of the two would differ from both in
    // content or length.
    const std::string other = "HIGH:!aNULL:!eNULL:!EXPORT:!DES:!RC4:!MD5:!PSK:!SRP:!CAMELLIA:!ARIA";
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            // Mismatches are only counted here and judged once, after all readers have joined.
            while (!done) {
                std::string seen = Text(list.GetCipherList());
                if (seen != cDefault && seen != other) ++torn;
            }
        });
    // Even rounds store the other text and odd ones the default, so each call really changes the
    // list.
    for (int i = 0; i < 2000; ++i)
        list.SetCipherList(i % 2 ? UStringRef<UTF8>() : View(other));
    // The readers loop until this is set, so it has to come before the joins.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
}

TEST(EncryptionCredentialsTest, StartsEmpty) {
    EncryptionCredentials credentials;
    EXPECT_EQ(credentials.certificate.Get(), nullptr);
    EXPECT_EQ(credentials.privateKey.Get(), nullptr);
}

} // namespace
