// Answering authentication challenges, the settings' cache rule and the line helpers.
#include "agent/net/http/auth/AuthenticationHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}
UStringRef<UTF8> View(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

AuthenticationHandler Handler(bool encrypted = false, const char* user = "srv",
                              const char* proxyUser = "user") {
    return AuthenticationHandler(View(proxyUser), U8("pass"), U8("dom"), View(user), U8("word"),
                                 U8("proxy"), 8080, encrypted, false,
                                 ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
}

struct Outcome {
    bool answered;
    std::string authorization;
    std::string realm;
    std::string scheme;
    bool basicOffered;
};

Outcome Answer(AuthenticationHandler& handler, const char* challenge, int status,
               bool allowBasic = true) {
    CopiedUString<UTF8> authorization(U8("before"));
    CopiedUString<UTF8> realm(U8("before"));
    const bool answered = handler.GetAuthorization(U8("GET"), View(challenge), U8("/p"),
                                                   authorization, realm, allowBasic, status);
    return {answered, Text(authorization.Ref()), Text(realm.Ref()), Text(handler.Scheme()),
            handler.BasicOffered()};
}

TEST(AuthenticationHandlerTest, Challenges) {
    struct Case {
        const char* what;
        const char* challenge;
        int status;
        bool allowBasic;
        bool encrypted;
        Outcome outcome;
    };
    const Case cases[] = {
        {"NTLM then Basic for a proxy",
         "NTLM\r\nBasic realm=\"r\"",
         407,
         true,
         false,
         {true, "Basic dXNlcjpwYXNz", "\"r\"", "basic", true}},
        {"server credentials for 401",
         "Basic realm=\"r\"",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "\"r\"", "basic", true}},
        {"Negotiate and NTLM only",
         "Negotiate\r\nNTLM",
         407,
         true,
         false,
         {false, "before", "before", "Not supported", false}},
        {"allow-Basic false",
         "Basic realm=x",
         407,
         false,
         false,
         {false, "before", "before", "Not supported", true}},
        {"encrypted credentials, 407",
         "Basic realm=x",
         407,
         true,
         true,
         {false, "before", "before", "Not supported", true}},
        {"encrypted credentials, 401",
         "Basic realm=x",
         401,
         true,
         true,
         {false, "before", "before", "Not supported", true}},
        {"realm up to a comma",
         "BASIC realm=abc, charset=\"UTF-8\"",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "abc", "basic", true}},
        {"first parameter not the realm",
         "Basic charset=x, realm=y",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "", "basic", true}},
        {"text stepped over before the word",
         "x Basic realm=q",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "q", "basic", true}},
        {"Basic ends the scan",
         "Basic realm=a\r\nBasic realm=b",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "a", "basic", true}},
        {"Digest line passed over",
         "Digest realm=\"d\", nonce=\"basic\"\nBasic realm=k",
         401,
         true,
         false,
         {true, "Basic c3J2OndvcmQ=", "k", "basic", true}},
        {"empty challenge",
         "",
         401,
         true,
         false,
         {false, "before", "before", "Not supported", false}},
        {"blank challenge",
         " \r\n\t",
         401,
         true,
         false,
         {false, "before", "before", "Not supported", false}},
    };
    for (const Case& c : cases) {
        AuthenticationHandler handler = Handler(c.encrypted);
        const Outcome got = Answer(handler, c.challenge, c.status, c.allowBasic);
        EXPECT_EQ(got.answered, c.outcome.answered) << c.what;
        EXPECT_EQ(got.authorization, c.outcome.authorization) << c.what;
        EXPECT_EQ(got.realm, c.outcome.realm) << c.what;
        EXPECT_EQ(got.scheme, c.outcome.scheme) << c.what;
        EXPECT_EQ(got.basicOffered, c.outcome.basicOffered) << c.what;
    }
}

TEST(AuthenticationHandlerTest, MissingCredentialsGiveFalseWithBasicScheme) {
    AuthenticationHandler noUser = Handler(false, "", "");
    const Outcome got = Answer(noUser, "Basic realm=r", 401);
    EXPECT_FALSE(got.answered);
    EXPECT_EQ(got.scheme, "basic");
    EXPECT_TRUE(got.basicOffered);
    AuthenticationHandler fresh;
    EXPECT_EQ(Text(fresh.Scheme()), "None");
    EXPECT_FALSE(Answer(fresh, "Basic realm=r", 407).answered);
}

TEST(AuthenticationHandlerTest, SetKeepsOrEmptiesTheCache) {
    AuthenticationHandler handler = Handler();
    handler.SetCachedProxyAuthorization(U8("Basic cached"));
    handler.Set(U8("user"), U8("pass"), U8("dom"), U8("srv"), U8("word"), U8("proxy"), 8080, false,
                false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    EXPECT_EQ(Text(handler.CachedProxyAuthorization()), "Basic cached");
    handler.Set(U8("user"), U8("new"), U8("dom"), U8("srv"), U8("word"), U8("proxy"), 8080, false,
                false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    EXPECT_TRUE(handler.CachedProxyAuthorization().IsEmpty());
    EXPECT_EQ(Text(handler.ProxyPassword()), "new");
    handler.SetCachedProxyAuthorization(U8("Basic again"));
    handler.Set(U8("user"), U8("new"), U8("dom"), U8("srv"), U8("word"), U8("proxy"), 8080, false,
                false, ResolveHostAddressesOrderingMode::OnlyIPV6);
    EXPECT_TRUE(handler.CachedProxyAuthorization().IsEmpty());
    EXPECT_EQ(handler.AddressOrdering(), ResolveHostAddressesOrderingMode::OnlyIPV6);
}

TEST(AuthenticationHandlerTest, LineHelpersAndEncoding) {
    EXPECT_EQ(Text(SkipEndOfLine(U8("a\r\n\r\nb"))), "b");
    EXPECT_TRUE(SkipEndOfLine(U8("abc")).IsEmpty());
    const UStringRef<UTF8> text = U8("ab\ncd");
    EXPECT_EQ(GetEndOfLine(text), text.begin() + 2);
    EXPECT_EQ(GetEndOfLine(U8("abc")), U8("abc").end());
    EXPECT_EQ(Text(EncodeBasicAuthorization(U8("a:b"), U8("c")).Ref()), "Basic YTpiOmM=");
    EXPECT_EQ(Text(Base64EncodeU(ConstData()).Ref()), "");
}

TEST(AuthenticationHandlerTest, CredentialCopiesAreIndependent) {
    ClientAuthenticationCredentials empty;
    empty.forceHttps = true;
    empty.serverRecognised = true;
    const ClientAuthenticationCredentials copy(empty);
    EXPECT_TRUE(copy.forceHttps);
    EXPECT_TRUE(copy.serverRecognised);
    EXPECT_EQ(copy.privateKey.Get(), nullptr);
    EXPECT_EQ(copy.trustedStore.Get(), nullptr);
}

} // namespace
