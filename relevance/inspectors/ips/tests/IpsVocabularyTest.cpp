// The IPS family is in the global registry with the types and fingerprints it was registered
// with, each phrase spelled as relevance writes it: a registration that the linker dropped, or
// one that names a wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

const FingerprintFunction unknown = nullptr;
const FingerprintFunction parameters = &DependsOnlyOnParameters;

const char* const types[] = {"ips image",
                             "ips repo",
                             "ips setting pieces",
                             "ips component version",
                             "ips build version",
                             "ips branch version",
                             "version with time",
                             "ips fmri",
                             "ips partial matching fmri",
                             "ips package",
                             "ips version dependency",
                             "ips authority info"};

} // namespace

TEST(IpsVocabulary, TypesAndImagePhrases) {
    for (const char* name : types) {
        EXPECT_EQ(TypeNamed(name).Parent(), nullptr) << name;
        EXPECT_EQ(TypeNamed(name).Fingerprint(), nullptr) << name;
    }
    ExpectProperties({
        {"", "ips image", "ips images", "", "ips image", unknown},
        {"", "ips repo", "ips repos", "string", "ips repo", unknown},
        {"ips image", "configuration version", "configuration versions", "", "string", unknown},
        {"ips repo", "configuration version", "configuration versions", "", "string", unknown},
        {"ips image", "image version", "image versions", "", "string", unknown},
        {"ips image", "ordered catalog", "ordered catalogs", "", "string", unknown},
        {"ips repo", "ordered catalog", "ordered catalogs", "", "string", unknown},
        {"ips repo", "version", "versions", "", "string", unknown},
        {"ips repo", "description", "descriptions", "", "string", unknown},
        {"ips repo", "name", "names", "", "string", unknown},
        {"ips image", "setting", "settings", "", "ips setting pieces", unknown},
        {"ips image", "facet", "facets", "", "ips setting pieces", unknown},
        {"ips image", "property", "properties", "", "ips setting pieces", unknown},
        {"ips image", "variant", "variants", "", "ips setting pieces", unknown},
        {"ips setting pieces", "fullsetting", "fullsettings", "", "string", unknown},
        {"ips setting pieces", "name", "names", "", "string", unknown},
        {"ips setting pieces", "value", "values", "", "string", unknown},
        {"ips setting pieces", "section", "sections", "", "string", unknown},
    });
    ExpectCasts({{"ips setting pieces", "string", "string", unknown}});
}

TEST(IpsVocabulary, FmriPackageAndDependencyPhrases) {
    struct Phrase {
        const char* singular;
        const char* plural;
        const char* result;
    };
    const Phrase fmriPhrases[] = {
        {"category", "categories", "string"},
        {"name", "names", "string"},
        {"publisher", "publishers", "string"},
        {"full name", "full names", "string"},
        {"fmri", "fmris", "string"},
        {"version with time", "versions with times", "version with time"},
        {"version", "versions", "string"},
        {"time stamp", "time stamps", "string"},
        {"component version", "component versions", "ips component version"},
        {"build version", "build versions", "ips build version"},
        {"branch version", "branch versions", "ips branch version"},
    };
    for (const char* object :
         {"ips fmri", "ips partial matching fmri", "ips package", "ips version dependency"})
        for (const Phrase& p : fmriPhrases)
            ExpectProperty({object, p.singular, p.plural, "", p.result, unknown});
    for (const char* list : {"package", "installed package", "earliest package", "latest package",
                             "earliest installed package", "latest installed package"}) {
        const std::string plural = std::string(list) + "s";
        ExpectProperty({"ips image", list, plural.c_str(), "", "ips package", unknown});
        ExpectProperty({"ips image", list, plural.c_str(), "string", "ips package", unknown});
    }
    for (const char* list : {"package", "earliest package", "latest package"}) {
        const std::string plural = std::string(list) + "s";
        ExpectProperty({"ips repo", list, plural.c_str(), "", "ips package", unknown});
        ExpectProperty({"ips repo", list, plural.c_str(), "string", "ips package", unknown});
    }
    EXPECT_ANY_THROW(PropertyOf("ips repo", "installed package", ""));
    ExpectProperties({
        {"ips package", "known", "knowns", "", "boolean", unknown},
        {"ips package", "alt source", "alt sources", "", "boolean", unknown},
        {"ips package", "version ordinal", "version ordinals", "", "integer", unknown},
        {"ips package", "version count", "version counts", "", "integer", unknown},
        {"ips package", "renamed pkg", "renamed pkgs", "", "boolean", unknown},
        {"ips package", "obsolete pkg", "obsolete pkgs", "", "boolean", unknown},
        {"ips package", "variant", "variants", "", "ips setting pieces", unknown},
        {"ips package", "setting", "settings", "", "ips setting pieces", unknown},
        {"ips package", "summary", "summaries", "", "string", unknown},
        {"ips package", "description", "descriptions", "", "string", unknown},
        {"ips package", "dependency", "dependencies", "", "ips version dependency", unknown},
        {"ips package", "incorporate dependency", "incorporate dependencies", "",
         "ips version dependency", unknown},
        {"ips package", "parent dependency", "parent dependencies", "", "ips version dependency",
         unknown},
        {"ips version dependency", "type", "types", "", "string", unknown},
    });
    ExpectCasts({
        {"ips package", "string", "string", unknown},
        {"ips version dependency", "string", "string", unknown},
        {"ips component version", "string", "string", unknown},
        {"ips build version", "string", "string", unknown},
        {"ips branch version", "string", "string", unknown},
        {"version with time", "string", "string", unknown},
    });
    EXPECT_ANY_THROW(CastOf("ips fmri", "string"));
}

TEST(IpsVocabulary, PublisherPhrasesAsSpelled) {
    ExpectProperties({
        {"ips image", "authority", "authorities", "", "ips authority info", unknown},
        {"ips image", "authority", "authorities", "string", "ips authority info", unknown},
        {"ips authority info", "name", "names", "", "string", unknown},
        {"ips authority info", "repo refresh seconds", "repo refresh secondses", "", "string"},
        {"ips authority info", "ssl key", "ssl keys", "", "string"},
        {"ips authority info", "prefix", "prefixs", "", "string"},
        {"ips authority info", "repo registration uri", "repo registration uris", "", "string"},
        {"ips authority info", "repo description", "repo descriptions", "", "string"},
        {"ips authority info", "uuid", "uuids", "", "string"},
        {"ips authority info", "ssl cert", "ssl certs", "", "string"},
        {"ips authority info", "repo name", "repo names", "", "string"},
        {"ips authority info", "repo sort policy", "repo sort policies", "", "string"},
        {"ips authority info", "alias", "aliases", "", "string"},
        {"ips authority info", "repo collection type", "repo collection types", "", "string"},
        {"ips authority info", "sticky", "stickies", "", "boolean"},
        {"ips authority info", "disabled", "disableds", "", "boolean"},
        {"ips authority info", "repo registered", "repo registereds", "", "boolean"},
        {"ips authority info", "origin", "origins", "", "string"},
        {"ips authority info", "approved ca cert", "approved ca certs", "", "string"},
        {"ips authority info", "intermediate certs", "intermediate certss", "", "string"},
        {"ips authority info", "signature required names", "signature required nameses", "",
         "string"},
        {"ips authority info", "mirrors", "mirrorses", "", "string"},
        {"ips authority info", "revoked ca certs", "revoked ca certses", "", "string"},
        {"ips authority info", "repo related uris", "repo related urises", "", "string"},
        {"ips authority info", "signing ca certs", "signing ca certses", "", "string"},
        {"ips authority info", "repo legal uris", "repo legal urises", "", "string"},
        {"ips authority info", "proxied urls", "proxied urlses", "", "string"},
    });
    ExpectCasts({{"ips authority info", "string", "string", unknown}});
    EXPECT_ANY_THROW(PropertyOf("ips repo", "authority", ""));
}

TEST(IpsVocabulary, ThirtySixRelationsWithStrings) {
    int count = 0;
    for (const char* type : {"ips component version", "ips build version", "ips branch version",
                             "version with time", "ips fmri", "ips partial matching fmri"})
        for (const BinaryOperatorID::Value id :
             {BinaryOperatorID::equal, BinaryOperatorID::lessThan,
              BinaryOperatorID::lessThanOrEqual}) {
            ExpectOperator({id, type, "string", "boolean", parameters});
            ExpectOperator({id, "string", type, "boolean", parameters});
            count += 2;
        }
    EXPECT_EQ(count, 36);
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "ips package", "string"));
}
