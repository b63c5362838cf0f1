// "cryptography" from relevance text, over contexts that report the facts (at their defaults or
// filled in), one that does not and no context at all; and the registrations.
#include "relevance/engine/contexts/InspectorFipsContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

namespace {

// Runs relevance texts against small host contexts and compares the answer, which is text also for
// an error. FipsContext implements the facts interface by handing out the data it was built with
// and counting the calls, so a test can see how often a snapshot is taken. PlainContext lacks that
// interface, which makes the cast in cryptography_of_world give null. The last test checks the
// registry and evaluates nothing.
class FipsContext : public InspectorContext, public InspectorFipsContext {
public:
    explicit FipsContext(InspectorFipsData filled) : filled(filled) {}
    void GetFipsData(InspectorFipsData& data) const override {
        data = filled;
        ++calls;
    }

    InspectorFipsData filled;
    // Mutable, because GetFipsData is const and still has to count.
    mutable int calls = 0;
};

class PlainContext : public InspectorContext {};

} // namespace

TEST(Cryptography, DefaultsGiveFalseAndNoTexts) {
    FipsContext context{InspectorFipsData{}};
    EXPECT_EQ(RelevanceAnswer("fips mode of cryptography", &context), "False");
    EXPECT_EQ(RelevanceAnswer("desired fips mode of cryptography", &context), "False");
    // A text the context leaves unset does not exist, so the question answers False instead of
    // failing.
    EXPECT_EQ(RelevanceAnswer("exists fips mode failure message of cryptography", &context),
              "False");
    EXPECT_EQ(RelevanceAnswer("exists version of cryptography", &context), "False");
}

TEST(Cryptography, TheFactsOfTheContextInOneSnapshot) {
    InspectorFipsData data;
    data.fipsMode = true;
    data.desiredFipsMode = true;
    data.fipsFailureMessage = "Restart required.";
    data.version = "OpenSSL 3.0.0 7 sep 2021";
    // No cryptography property reads this field, so its text must not turn up in the answers
    // below.
    data.encryptReportFailureMessage = "not read";
    FipsContext context(data);
    EXPECT_EQ(RelevanceAnswer("fips mode of cryptography", &context), "True");
    EXPECT_EQ(RelevanceAnswer("desired fips mode of cryptography", &context), "True");
    EXPECT_EQ(RelevanceAnswer("fips mode failure message of cryptography", &context),
              "Restart required.");
    EXPECT_EQ(RelevanceAnswer("version of cryptography", &context), "OpenSSL 3.0.0 7 sep 2021");
    // The questions above each took a snapshot of their own, so the count starts again before the
    // one that reads two properties of a single value.
    context.calls = 0;
    EXPECT_EQ(RelevanceAnswer("(fips mode of it, version of it) of cryptography", &context),
              "True, OpenSSL 3.0.0 7 sep 2021");
    EXPECT_EQ(context.calls, 1);
}

TEST(Cryptography, AContextWithoutTheFactsIsAnError) {
    PlainContext plain;
    for (const char* text : {"exists cryptography", "fips mode of cryptography",
                             "version of cryptography", "desired fips mode of cryptography"}) {
        // Even exists is an error here: NoInspectorContext is not the NoSuchObject that exists
        // answers with False.
        EXPECT_EQ(RelevanceAnswer(text, &plain), "evaluate: NoInspectorContext") << text;
        EXPECT_EQ(RelevanceAnswer(text, nullptr), "evaluate: NoInspectorContext") << text;
    }
}

TEST(CryptographyVocabulary, EveryRegistrationIsThere) {
    EXPECT_EQ(TypeNamed("cryptography").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("cryptography").Fingerprint(), nullptr);
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    // The first row has no object type, as cryptography is a property of the world, and expects
    // UnknownDependency, as it is registered without a dependency function.
    ExpectProperties({
        {"", "cryptography", "cryptographies", "", "cryptography", UnknownDependency},
        {"cryptography", "fips mode", "fips modes", "", "boolean", parameters},
        {"cryptography", "desired fips mode", "desired fips modes", "", "boolean", parameters},
        {"cryptography", "fips mode failure message", "fips mode failure messages", "", "string",
         parameters},
        {"cryptography", "version", "versions", "", "string", parameters},
    });
}
