// The intended-site and action-authorisation attributes on signer infos: absent, of the wrong
// type, equal or differing sites, and authorisations that allow or deny with and without being
// required.
#include "agent/crypto/extensions/SignerAttributes.h"

#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct SignerRelease {
    void operator()(PKCS7_SIGNER_INFO* signer) const { Crypto().PKCS7_SIGNER_INFO_free(signer); }
};
using Signer = std::unique_ptr<PKCS7_SIGNER_INFO, SignerRelease>;

// A signer info whose signed attributes are copies of `attributes`.
Signer SignerWith(std::vector<AutoX509Attribute> attributes) {
    Signer signer(Crypto().PKCS7_SIGNER_INFO_new());
    OPENSSL_STACK* stack = Crypto().sk_new_null();
    for (const AutoX509Attribute& attribute : attributes)
        Crypto().sk_push(stack, attribute.Get());
    EXPECT_EQ(Crypto().PKCS7_set_signed_attributes(signer.get(), stack), 1);
    Crypto().sk_free(stack);
    return signer;
}

UStringRef<UTF8> Text(const std::string& text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

AutoX509Attribute IntegerAttribute(int nid) {
    AutoASN1Integer value = NewASN1Integer(7);
    AutoX509Attribute attribute = NewX509Attribute(nid, 2, value.Get());
    value.Release();
    return attribute;
}

// What CheckIntendedSite does: "" for a pass, else the failure's class.
std::string SiteOutcome(PKCS7_SIGNER_INFO* signer, const std::string& site, bool required) {
    try {
        CheckZELIntendedSite(signer, Text(site), required);
        return "";
    } catch (const IntendedSiteNotPresent&) {
        return "IntendedSiteNotPresent";
    } catch (const IntendedSiteDoesNotMatch&) {
        return "IntendedSiteDoesNotMatch";
    }
}

} // namespace

TEST(SignerAttributesTest, TheIntendedSiteMustMatchByteForByte) {
    const std::string site = "Rev\xC3\xAD"
                             "ew Site";
    std::vector<AutoX509Attribute> named;
    named.push_back(MakeIntendedSiteAttribute(Text(site)));
    Signer withSite = SignerWith(std::move(named));
    Signer without = SignerWith({});
    std::vector<AutoX509Attribute> integer;
    integer.push_back(IntegerAttribute(ZELIntendedSiteNID()));
    Signer withInteger = SignerWith(std::move(integer));
    struct Case {
        PKCS7_SIGNER_INFO* signer;
        std::string site;
        bool required;
        std::string outcome;
    };
    const Case cases[] = {
        {withSite.get(), site, false, ""},
        {withSite.get(), site, true, ""},
        {withSite.get(),
         "rev\xC3\xAD"
         "ew site",
         false, "IntendedSiteDoesNotMatch"},
        {withSite.get(),
         "Rev\xC3\xAD"
         "ew Sit",
         false, "IntendedSiteDoesNotMatch"},
        {withSite.get(), "", false, "IntendedSiteDoesNotMatch"},
        {without.get(), site, false, ""},
        {without.get(), site, true, "IntendedSiteNotPresent"},
        {withInteger.get(), site, false, ""},
        {withInteger.get(), site, true, "IntendedSiteNotPresent"},
    };
    // The names are compared by their bytes whatever the locale.
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const Case& c : cases)
            EXPECT_EQ(SiteOutcome(c.signer, c.site, c.required), c.outcome)
                << locale << " " << c.site << " required " << c.required;
    }
    EXPECT_THROW(CheckIntendedSite(nullptr, Text(site), false), GetZELIntendedSiteFailed);
}

TEST(SignerAttributesTest, AFalseAuthorisationDeniesEvenWhenNotRequired) {
    struct Case {
        std::optional<bool> attribute; // none when absent
        bool integer;                  // an INTEGER in its place
        bool required;
        bool allowed;
    };
    const Case cases[] = {
        {std::nullopt, false, false, true}, {std::nullopt, false, true, false},
        {true, false, false, true},         {true, false, true, true},
        {false, false, false, false},       {false, false, true, false},
        {std::nullopt, true, false, true},  {std::nullopt, true, true, false},
    };
    for (const Case& c : cases) {
        std::vector<AutoX509Attribute> attributes;
        if (c.attribute) attributes.push_back(MakeZELActionAuthorizationAttribute(*c.attribute));
        if (c.integer) attributes.push_back(IntegerAttribute(ZELActionAuthorizationNID()));
        Signer signer = SignerWith(std::move(attributes));
        bool allowed = true;
        try {
            CheckZELActionAuthorization(signer.get(), c.required);
        } catch (const ActionAuthorizationDenied&) {
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed) << c.attribute.value_or(-1) << c.integer << c.required;
    }
    EXPECT_THROW(GetZELActionAuthorization(nullptr, true), GetZELActionAuthorizationFailed);
    EXPECT_THROW(CheckZELActionAuthorization(nullptr, false), GetZELActionAuthorizationFailed);
}
