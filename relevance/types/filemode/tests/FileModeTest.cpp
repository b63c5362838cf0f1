// File modes end to end: the nine-character and octal forms with the special bits, the masks and
// their bits, the file-type bits that never show, the vocabulary, and the fingerprints. No
// inspector of this family makes a mode, so the test registers "test mode" of an octal word.
#include "relevance/types/filemode/FileMode.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <cstring>
#include <string>

namespace {

// "test mode "100755"": the mode word written in octal.
mode TestMode(const inspector_string& octal) {
    std::uint32_t word = 0;
    for (const std::uint8_t* at = octal.begin(); at != octal.End(); ++at)
        word = word * 8 + (*at - '0');
    return mode(word);
}

const NamedGlobalProperty<mode> testMode("test mode", "test modes", &TestMode);

class FileModeAnswers : public AnswerTable {};

TEST_P(FileModeAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

#define M(octal) "test mode \"" #octal "\""

const AnswerCase printed[] = {
    // A regular file, permissions 755.
    {M(100755) " as string", "rwxr-xr-x"},
    {M(100755) " as octal string", "0755"},
    {"user mask of " M(100755) " as string", "rwx"},
    {"user mask of " M(100755) " as integer", "7"},
    {"group mask of " M(100755) " as string", "r-x"},
    {"other mask of " M(100755) " as integer", "5"},
    {"(setuid of it, setgid of it, sticky of it) of " M(100755), "False, False, False"},
    // The special bits take the execute places.
    {M(104755) " as string", "rwsr-xr-x"},
    {M(104755) " as octal string", "4755"},
    {"setuid of " M(104755), "True"},
    {M(104644) " as string", "rwSr--r--"},
    {M(102750) " as string", "rwxr-s---"},
    {M(102740) " as string", "rwxr-S---"},
    {"setgid of " M(102740), "True"},
    {M(41777) " as string", "rwxrwxrwt"},
    {M(41777) " as octal string", "1777"},
    {"sticky of " M(41777), "True"},
    {M(41776) " as string", "rwxrwxrwT"},
    {M(177777) " as string", "rwsrwsrwt"},
    {M(177777) " as octal string", "7777"},
    {M(7000) " as string", "--S--S--T"},
    // Nothing set.
    {M(0) " as string", "---------"},
    {M(0) " as octal string", "0000"},
    {"(user mask of it as string, group mask of it as string, other mask of it as string) of " M(0),
     "---, ---, ---"},
    {"(user mask of it as integer, group mask of it as integer, other mask of it as integer) "
     "of " M(0),
     "0, 0, 0"},
    // Bits above the twelve permission bits never show.
    {M(37777777777) " as octal string", "7777"},
    {M(37777770000) " as string", "---------"},
    {"(read of it, write of it, execute of it) of group mask of " M(750), "True, False, True"},
    {"(read of it, write of it, execute of it) of other mask of " M(752), "False, True, False"},
    {"other mask of " M(3) " as string", "-wx"},
    // Modes are neither compared nor made from text.
    {M(755) " = " M(755), "bind: OperationNotDefined"},
    {"\"755\" as mode", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Printed, FileModeAnswers, testing::ValuesIn(printed));

using namespace corevocabulary;

constexpr FingerprintFunction pure = &DependsOnlyOnParameters;
constexpr FingerprintFunction none = UnknownDependency;

TEST(FileModeVocabulary, EveryEntryIsRegisteredWithItsTypes) {
    ExpectProperties({
        {"mode", "setuid", "setuids", "", "boolean", none},
        {"mode", "setgid", "setgids", "", "boolean", none},
        {"mode", "sticky", "stickies", "", "boolean", none},
        {"mode", "user mask", "user masks", "", "mode_mask", none},
        {"mode", "group mask", "group masks", "", "mode_mask", none},
        {"mode", "other mask", "other masks", "", "mode_mask", none},
        {"mode_mask", "read", "reads", "", "boolean", none},
        {"mode_mask", "write", "writes", "", "boolean", none},
        {"mode_mask", "execute", "executes", "", "boolean", none},
    });
    ExpectCasts({
        {"mode", "string", "string", pure},
        {"mode", "octal string", "string", pure},
        {"mode_mask", "integer", "integer", pure},
        {"mode_mask", "string", "string", pure},
    });
}

// The whole word is fingerprinted, file-type bits included, in this host's byte order.
TEST(FileModeFingerprint, IsTheWordsBytesInMemoryOrder) {
    const std::uint32_t word = 0100755;
    Fingerprinter expected;
    expected.Accumulate(ConstData(&word, sizeof word));
    Fingerprinter actual;
    actual << mode(word);
    EXPECT_EQ(actual.Sum(), expected.Sum());
    EXPECT_EQ(actual.Bits(), expected.Bits());

    Fingerprinter other;
    other << mode(0755);
    EXPECT_NE(other.Sum(), actual.Sum());

    const std::uint8_t byte = 5;
    Fingerprinter maskExpected;
    maskExpected.Accumulate(ConstData(&byte, 1));
    Fingerprinter maskActual;
    maskActual << mode_mask(5);
    EXPECT_EQ(maskActual.Sum(), maskExpected.Sum());
}

} // namespace
