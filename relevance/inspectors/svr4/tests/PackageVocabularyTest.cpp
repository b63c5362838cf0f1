// The SVR4 package family is in the global registry with the types and fingerprints it was
// registered with: a registration that the linker dropped, or one that names a wrong type, fails
// here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(PackageVocabulary, EveryRegistrationIsThere) {
    const GuardType& pkgdb = TypeNamed("pkgdb");
    EXPECT_EQ(pkgdb.Parent(), nullptr);
    EXPECT_NE(pkgdb.Fingerprint(), nullptr);
    for (const char* name : {"pkginfo", "patch"}) {
        EXPECT_EQ(TypeNamed(name).Parent(), nullptr) << name;
        EXPECT_EQ(TypeNamed(name).Fingerprint(), nullptr) << name;
    }
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    const FingerprintFunction unknown = nullptr;
    ExpectProperties({
        {"", "pkgdb", "pkgdbs", "", "pkgdb", unknown},
        {"pkgdb", "pkginfo", "pkginfos", "", "pkginfo", unknown},
        {"pkgdb", "pkginfo", "pkginfos", "string", "pkginfo", parameters},
        {"pkgdb", "patch id", "patch ids", "", "string", parameters},
        {"pkgdb", "patch id", "patch ids", "string", "string", parameters},
        {"pkginfo", "param", "params", "string", "string", parameters},
        {"pkginfo", "pkginst", "pkginsts", "", "string", parameters},
        {"pkginfo", "name", "names", "", "string", parameters},
        {"pkginfo", "arch", "archs", "", "string", parameters},
        {"pkginfo", "version", "versions", "", "string", parameters},
        {"pkginfo", "vendor", "vendors", "", "string", parameters},
        {"pkginfo", "category", "categories", "", "string", parameters},
        {"pkginfo", "patch id", "patch ids", "", "string", parameters},
        {"pkginfo", "patch id", "patch ids", "string", "string", parameters},
        {"pkgdb", "patch", "patches", "", "patch", parameters},
        {"pkgdb", "patch", "patches", "string", "patch", parameters},
        {"pkginfo", "patch", "patches", "", "patch", parameters},
        {"pkginfo", "patch", "patches", "string", "patch", parameters},
        {"patch", "base", "bases", "", "string", parameters},
        {"patch", "revision", "revisions", "", "string", parameters},
        {"patch", "revision", "revisions", "string", "string", parameters},
        {"patch", "greatest revision", "greatest revisions", "", "string", parameters},
        {"patch", "least revision", "least revisions", "", "string", parameters},
    });
    ExpectCasts({{"pkginfo", "string", "string", unknown}});
    EXPECT_ANY_THROW(CastOf("patch", "string"));
    EXPECT_ANY_THROW(CastOf("pkgdb", "string"));
}
