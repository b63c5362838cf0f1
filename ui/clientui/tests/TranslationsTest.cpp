// The translations: the locale's names, which support files become active and which of them
// wins, the lines of a translation file as the program's texts show them, bad files, the size
// limit, and the translations dropped again.
#include "ui/clientui/Translations.h"
#include "ui/clientui/ClientUIProgram.h"
#include "ui/clientui/UITexts.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/transcoding/LocalString.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Text(const AutoUString<UTF8>& text) {
    return Convert<std::string>(text);
}

std::string Shown(const char* key) {
    return Text(Translated(EncodingCast<UStringRef<UTF8>>(std::string(key))));
}

FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

struct SupportFile {
    std::string name;
    std::string text;
};

InitializationInfo Info(const std::string& base, const std::vector<SupportFile>& files,
                        bool useLocale) {
    InitializationInfo info;
    info.baseDirectory = Location(base);
    info.settings.useLocale = useLocale;
    for (const SupportFile& file : files)
        info.supportFiles.emplace_back(EncodingCast<UStringRef<UTF8>>(file.text),
                                       FileName(EncodingCast<UStringRef<UTF8>>(file.name)),
                                       FileName());
    return info;
}

// The files written where the program writes them, then loaded.
void WriteAll(const InitializationInfo& info) {
    for (const FileTransfer& file : info.supportFiles)
        file.WriteToFile(info.baseDirectory.Child(file.name.NameURef()));
}

TEST(LanguageStrings, NamesOfTheLocale) {
    struct Case {
        const char* name;
        bool international;
        const char* locale;
        const char* language;
    };
    const Case cases[] = {
        {"en_US.UTF-8", true, "en_US", "en"},
        {"fr_FR.ISO8859-1", true, "fr_FR", "fr"},
        {"de", true, "de", ""},
        {"de_DE@euro", true, "de_DE@euro", "de"},
        {"C", false, "", ""},
        {"POSIX", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        std::string locale;
        std::string language;
        EXPECT_EQ(LanguageStringsOf(one.name, locale, language), one.international);
        EXPECT_EQ(locale, one.locale);
        EXPECT_EQ(language, one.language);
    }
}

TEST(LanguageStrings, ComeFromTheEnvironmentsLocale) {
    const Testing::ScopedLocale restore(LC_CTYPE);
    const Testing::GeneratedLocale generated("en_US", "UTF-8");
    if (!generated.Available()) GTEST_SKIP() << "localedef cannot make en_US.UTF-8";
    Testing::ScopedEnvironment environment("LC_ALL", generated.Name());
    std::string locale;
    std::string language;
    EXPECT_TRUE(DetermineLanguageStrings(locale, language));
    EXPECT_EQ(locale, "en_US");
    EXPECT_EQ(language, "en");

    for (const char* plain : {"C", "POSIX"}) {
        environment.Set("LC_ALL", plain);
        std::string none;
        std::string nothing;
        EXPECT_FALSE(DetermineLanguageStrings(none, nothing)) << plain;
        EXPECT_EQ(none + nothing, "") << plain;
    }
}

class TranslationChoice : public ::testing::Test {
protected:
    void SetUp() override {
        if (!generated_.Available()) GTEST_SKIP() << "localedef cannot make en_US.UTF-8";
        environment_.Set("LC_ALL", generated_.Name());
    }

    // Loads `files` for the en_US locale; returns whether the locale was taken.
    bool Load(const std::vector<SupportFile>& files, bool useLocale) {
        const InitializationInfo info = Info(folder_.Path(), files, useLocale);
        WriteAll(info);
        bool international = false;
        translations_.LoadTranslationOverrides(info.baseDirectory, info, international);
        return international;
    }

    const Testing::ScopedLocale restore_{LC_CTYPE};
    const Testing::GeneratedLocale generated_{"en_US", "UTF-8"};
    Testing::ScopedEnvironment environment_;
    Testing::TemporaryFolder folder_;
    TranslationOverrides translations_;
};

const std::vector<SupportFile> cAllKinds = {
    {"_brand.xlat", "Snooze\tBrand\nOnly brand\tBrand only\n"},
    {"_branden.xlat", "Snooze\tBrand en\nCancel\tBrand en cancel\n"},
    {"en.xlat", "Snooze\tGeneral en\n"},
    {"fr.xlat", "Cancel\tAnnuler\n"},
};

TEST_F(TranslationChoice, TheLocalesBrandTranslationThenItsGeneralOneWhichWins) {
    EXPECT_TRUE(Load(cAllKinds, true));
    EXPECT_EQ(translations_.ActiveFiles(), 2u);
    EXPECT_EQ(Shown("Snooze"), "General en");
    EXPECT_EQ(Shown("Cancel"), "Brand en cancel");
    // The plain brand translation is not taken beside the locale's own.
    EXPECT_EQ(Shown("Only brand"), "Only brand");
    EXPECT_EQ(Shown("Take Action"), "Take Action");
}

TEST_F(TranslationChoice, ThePlainBrandTranslationWhenTheLocaleHasNone) {
    EXPECT_TRUE(Load({cAllKinds[0], cAllKinds[3]}, true));
    EXPECT_EQ(translations_.ActiveFiles(), 1u);
    EXPECT_EQ(Shown("Snooze"), "Brand");
    EXPECT_EQ(Shown("Cancel"), "Cancel");
}

TEST_F(TranslationChoice, WithoutUseLocaleOnlyThePlainBrandTranslation) {
    EXPECT_FALSE(Load(cAllKinds, false));
    EXPECT_EQ(translations_.ActiveFiles(), 1u);
    EXPECT_EQ(Shown("Snooze"), "Brand");
    EXPECT_EQ(Shown("Cancel"), "Cancel");
}

TEST_F(TranslationChoice, APlainLocaleLeavesTranslationsOff) {
    for (const char* plain : {"C", "POSIX"}) {
        SCOPED_TRACE(plain);
        environment_.Set("LC_ALL", plain);
        EXPECT_FALSE(Load(cAllKinds, true));
        EXPECT_EQ(translations_.ActiveFiles(), 1u);
        EXPECT_EQ(Shown("Snooze"), "Brand");
        translations_.Clear();
    }
}

TEST_F(TranslationChoice, ClearingBringsBackTheBuiltInTexts) {
    Load(cAllKinds, true);
    translations_.Clear();
    EXPECT_EQ(translations_.ActiveFiles(), 0u);
    EXPECT_EQ(Shown("Snooze"), "Snooze");
    EXPECT_EQ(Shown("Cancel"), "Cancel");
}

TEST(FormatFiles, LinesAsTheProgramsTextsShowThem) {
    struct Case {
        const char* what;
        std::string text;
        const char* snooze;
    };
    const Case cases[] = {
        {"the field between two tabs is ignored", "Snooze\tx\tLater", "Later"},
        {"CR line ends", "Other\tOther one\rSnooze\tLater\r", "Later"},
        {"binary bytes", std::string("\0\xff\xfe\x01Snooze\x80", 9), "Snooze"},
        {"no tab", "Snooze Later\nSnooze,Later\n", "Snooze"},
        {"an empty key", "\tLater\n\t\tLater\n", "Snooze"},
        {"nothing", "", "Snooze"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const FormatFile file(one.text, UStringRef<UTF8>());
        EXPECT_EQ(EncodingCast<std::string>(file.FileContents()), one.text);
        const FormatOverrideScope scope(file.Overrides(), GlobalFormatOverrideContext());
        EXPECT_EQ(Shown("Snooze"), one.snooze);
        EXPECT_EQ(ControlLiteral("Snooze"), one.snooze);
    }
}

TEST(FormatFiles, ReadsAFileWholeAndRefusesOneOf4GiB) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.Path() + "/en.xlat";
    const std::string text = "Snooze\tLater\n" + std::string(70000, 'x') + "\tend\n";
    FileTransfer(EncodingCast<UStringRef<UTF8>>(text), FileName(U8("en.xlat")), FileName())
        .WriteToFile(Location(path));
    const FormatFile file(Location(path), UStringRef<UTF8>());
    EXPECT_EQ(EncodingCast<std::string>(file.FileContents()), text);
    EXPECT_TRUE(file.Overrides().HasOverride(U8("Snooze")));

    // Sparse: no disk is used.
    const std::string huge = folder.Path() + "/huge.xlat";
    const int descriptor = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(std::uint64_t{1} << 32)), 0);
    ::close(descriptor);
    EXPECT_THROW(FormatFile(Location(huge), UStringRef<UTF8>()), RequiredValueWouldOverflow);

    EXPECT_ANY_THROW(FormatFile(Location(folder.Path() + "/missing.xlat"), UStringRef<UTF8>()));
}

TEST(ProgramTranslations, TheInitialisationsBrandTranslationRenamesTheSnoozeButton) {
    const Testing::TemporaryFolder folder;
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    ClientUIProgram program(readQ, writeQ, commands);
    program.ProcessInitializationInfo(
        Info(folder.Path() + "/base", {{"_brand.xlat", "Snooze\tx\tLater\n"}}, false));
    EXPECT_FALSE(program.International());
    EXPECT_EQ(ControlLiteral("Snooze"), "Later");
    program.DropTranslations();
    EXPECT_EQ(ControlLiteral("Snooze"), "Snooze");
}

// A translation the locale cannot show takes nothing down: the control shows the fallback text,
// as a table text does; where the locale can show it, the translation itself.
TEST(ProgramTranslations, ATranslationTheLocaleCannotShowBecomesTheFallbackText) {
    const Testing::TemporaryFolder folder;
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    ClientUIProgram program(readQ, writeQ, commands);
    program.ProcessInitializationInfo(Info(folder.Path() + "/base",
                                           {{"_brand.xlat", "Snooze\tx\tSp\xc3\xa4ter\n"
                                                            "Take All Actions\tx\t\xe2\x9c\x93\n"}},
                                           false));
    struct Case {
        const char* locale;
        const char* snooze;
        const char* takeAll;
    };
    for (const Case& c : {Case{"C", "<Invalid String>", "<Invalid String>"},
                          Case{"C.UTF-8", "Sp\xc3\xa4ter", "\xe2\x9c\x93"}}) {
        SCOPED_TRACE(c.locale);
        const Testing::ScopedLocale in(c.locale);
        std::string shown;
        ASSERT_NO_THROW(shown = ControlLiteral("Snooze"));
        EXPECT_EQ(shown, c.snooze);
        EXPECT_EQ(LocalizedStrings::TakeAllActions(), c.takeAll);
        // Texts without a translation are unchanged.
        EXPECT_EQ(ControlLiteral("Cancel"), "Cancel");
    }
    program.DropTranslations();
}

} // namespace
