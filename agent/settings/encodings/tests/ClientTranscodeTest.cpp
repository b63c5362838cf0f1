// The deployment's character sets: their names from the masthead and the settings, the
// converters opened on first use, the US-ASCII fallback, failures logged and counted, and the
// retried opening of a name ICU does not know.
#include "agent/settings/encodings/ClientTranscode.h"

#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/encodings/ClientTranscodeContext.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/encodings/IOManLog.h"
#include "foundation/text/charset/CharacterSetNames.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Records what the transcoding hands to the user-interface log.
struct RecordingIOMan : IOManLog {
    RecordingIOMan() { SetIOManPtr(this); }
    ~RecordingIOMan() override { SetIOManPtr(nullptr); }
    void ITListenerLog(const UStringRef<UTF8>& text, bool) override {
        lines.push_back(UTF8ToStd(text));
    }
    std::vector<std::string> lines;
};

// The action site's masthead lives at one path for the whole process (ActionMasthead() reads
// its environment variable once); each test puts its own file there or removes it.
const std::string& MastheadPath() {
    static const std::string path = [] {
        const std::string folder = std::filesystem::temp_directory_path() /
                                   ("transcode-masthead-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/actionsite.azqm";
        ::setenv("ZELClientActionMastheadPath", file.c_str(), 1);
        return file;
    }();
    return path;
}

class ClientTranscodeTest : public ConfigFilesFixture,
                            public ::testing::WithParamInterface<const char*> {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;

    ClientTranscodeTest() : environment("LC_ALL", GetParam()) {}

    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        // The path first: it sets the variable that ActionMasthead() reads.
        const std::string& masthead = MastheadPath();
        EXPECT_EQ(UnixPlatform::ActionMasthead().LibPath().begin(), masthead);
        std::filesystem::create_directories(std::filesystem::path(MastheadPath()).parent_path());
        std::filesystem::remove(MastheadPath());
        ClientTranscode::Reset();
        Settings({});
        debugLines().clear();
        InstallDebugMessageSink(
            [](std::string_view text) { debugLines() += std::string(text) + "\n"; });
    }
    void TearDown() override {
        ClientTranscode::Reset();
        InstallDebugMessageSink(nullptr);
        std::filesystem::remove_all(std::filesystem::path(MastheadPath()).parent_path());
        InitializeEncoding("US-ASCII", false);
    }

    void Settings(const std::vector<std::pair<std::string, std::string>>& settings) {
        Replace(paths.client, ClientSettingsText(settings));
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static void Masthead(const std::string& fields) {
        Replace(MastheadPath(),
                "Content-Type: multipart/signed; boundary=\"sig\"\n\n--sig\n" + fields +
                    "Content-Type: multipart/related; "
                    "type=\"application/x-dravin-site-masthead\"; boundary=\"b\"\n\n--b\n\n"
                    "Description\n--b--\n--sig\n\nsignature\n--sig--\n");
    }
    // The debug messages of the test, one a line.
    static std::string& debugLines() {
        static std::string lines;
        return lines;
    }
    static std::string DebugLog() { return debugLines(); }

    Testing::ScopedEnvironment environment;
    Testing::ScopedLocale locale;
    const ClientTranscode transcode{};
};

std::string Text(const AutoUString<IANANamedTextEncoding>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::string Label(const AutoUString<IANANamedTextEncoding>& text) {
    const ConstData name = text.Encoding().Name();
    return std::string(reinterpret_cast<const char*>(name.Start()), name.End() - name.Start());
}

TEST_P(ClientTranscodeTest, BeforeConfigureOnlyUSAsciiIsCopiedAndOtherTextFails) {
    RecordingIOMan ioman;
    AutoUString<IANANamedTextEncoding> out;
    EXPECT_TRUE(transcode.UTF8ToReport(U8("abc"), out).IsSuccess());
    EXPECT_EQ(Text(out), "abc");
    EXPECT_EQ(Label(out), "");
    const CharacterSetResult failed = transcode.UTF8ToReport(U8("\xC3\xA9"), out);
    EXPECT_TRUE(failed.IsFailure());
    EXPECT_EQ(Text(out), "abc") << "the output is left alone";
    EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 1u);
    ASSERT_EQ(ioman.lines.size(), 1u);
    EXPECT_NE(ioman.lines[0].find("ClientTranscode::UTF8ToReport"), std::string::npos);
    AutoUString<UTF8> utf8;
    EXPECT_TRUE(
        transcode.LocalToUTF8(EncodingCast<UStringRef<Local8Bit>>("caf\xE9"), utf8).IsFailure());
    EXPECT_EQ(transcode.GetReportSetName(), "");
    EXPECT_FALSE(transcode.RequiredForReportAndUTF8());
}

TEST_P(ClientTranscodeTest, NothingNamedInAUTF8LocaleMeansUTF8Everywhere) {
    if (std::string(GetParam()) != "C.UTF-8") GTEST_SKIP() << "needs a UTF-8 locale";
    ClientTranscode::Configure();
    EXPECT_EQ(transcode.GetReportSetName(), "UTF-8");
    EXPECT_EQ(transcode.GetZqvSetName(), "UTF-8");
    EXPECT_EQ(transcode.GetLocalSetName(), "UTF-8");
    EXPECT_FALSE(transcode.RequiredForReportAndUTF8());
    EXPECT_FALSE(transcode.RequiredForZqvAndUTF8());
    EXPECT_FALSE(transcode.RequiredForLocalAndUTF8());
    EXPECT_EQ(transcode.GetInitResultString(), "SUCCESS");
    EXPECT_NE(DebugLog().find("Error extracting encoding names from masthead."), std::string::npos);
}

TEST_P(ClientTranscodeTest, TheMastheadNamesFirstAndTheSettingsFillTheGaps) {
    Masthead("x-zel-report-charset: windows-1252\n");
    Settings({{"_ZELClient_DeploymentEncoding_IANAName", "Shift_JIS"},
              {"_ZELClient_ReportEncoding_IANAName", "UTF-16"}});
    ClientTranscode::Configure();
    EXPECT_EQ(transcode.GetReportSetName(), "windows-1252");
    EXPECT_EQ(transcode.GetZqvSetName(), "Shift_JIS");
    EXPECT_TRUE(transcode.RequiredForReportAndUTF8());
    EXPECT_TRUE(transcode.RequiredForZqvAndUTF8());
    EXPECT_EQ(GetZQVEncodingName(), "Shift_JIS");
    EXPECT_NE(DebugLog().find("Using encoding name(s) from settings."), std::string::npos);
    EXPECT_EQ(DebugLog().find("Error extracting"), std::string::npos);
    std::string name;
    GetClientTranscodeReportSetName(name);
    EXPECT_EQ(name, "windows-1252");
}

TEST_P(ClientTranscodeTest, TheReportSettingNamesTheReportSetOnly) {
    Masthead("x-zel-zqv-charset: windows-1252\n");
    Settings({{"_ZELClient_DeploymentEncoding_IANAName", "ISO-8859-2"},
              {"_ZELClient_ReportEncoding_IANAName", "Shift_JIS"}});
    ClientTranscode::Configure();
    EXPECT_EQ(transcode.GetReportSetName(), "Shift_JIS");
    EXPECT_EQ(transcode.GetZqvSetName(), "windows-1252");
}

TEST_P(ClientTranscodeTest, AnUnreadableMastheadLeavesTheChoiceToTheSettings) {
    Replace(MastheadPath(), "x-zel-report-charset: windows-1252\n\nno masthead\n");
    Settings({{"_ZELClient_ZqvEncoding_IANAName", "ISO-8859-2"},
              {"_ZELClient_ReportEncoding_IANAName", "US-ASCII"}});
    ClientTranscode::Configure();
    EXPECT_NE(DebugLog().find("Error extracting encoding names from masthead."), std::string::npos);
    EXPECT_NE(DebugLog().find("Using encoding name(s) from settings."), std::string::npos);
    // Open converters answer ICU's standard names.
    EXPECT_EQ(transcode.GetReportSetName(), StandardizedCharacterSetName("US-ASCII"));
    EXPECT_EQ(transcode.GetZqvSetName(), StandardizedCharacterSetName("ISO-8859-2"));
}

TEST_P(ClientTranscodeTest, TheOverrideMakesTheLocalSetUTF8) {
    Settings({{"_ZELClient_ClientEncoding_OverrideToUTF8", "1"}});
    ClientTranscode::Configure();
    EXPECT_EQ(transcode.GetLocalSetName(), "UTF-8");
    EXPECT_FALSE(transcode.RequiredForLocalAndUTF8());
}

TEST_P(ClientTranscodeTest, UnconvertibleTextFailsOrIsSubstitutedAsTheSettingSays) {
    for (const bool substitution : {false, true}) {
        ClientTranscode::Reset();
        RecordingIOMan ioman;
        Settings({{"_ZELClient_ReportEncoding_IANAName", "US-ASCII"},
                  {"_ZELClient_ZqvEncoding_IANAName", "windows-1252"},
                  {"_ZELClient_Transcoding_EnableSubstitution", substitution ? "1" : "0"}});
        ClientTranscode::Configure();
        AutoUString<IANANamedTextEncoding> out = MakeUString(
            UStringRef<IANANamedTextEncoding>(IANANamedTextEncoding("x"), nullptr, nullptr));
        const CharacterSetResult result = transcode.UTF8ToReport(U8("\xC3\xA9"), out);
        if (!substitution) {
            EXPECT_TRUE(result.IsFailure());
            EXPECT_EQ(result.ErrorCode(), U_INVALID_CHAR_FOUND);
            EXPECT_EQ(Label(out), "x") << "the output is left alone";
            EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 1u);
            ASSERT_EQ(ioman.lines.size(), 1u);
            EXPECT_NE(ioman.lines[0].find("ClientTranscode::UTF8ToReport"), std::string::npos);
        } else {
            EXPECT_TRUE(result.IsSuccess());
            EXPECT_EQ(Text(out), "?");
            EXPECT_EQ(Label(out), StandardizedCharacterSetName("US-ASCII"));
            EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 0u);
        }
        // The content exchange set converts both ways through the inspectors' context.
        const ClientTranscodeContext context;
        AutoUString<IANANamedTextEncoding> zqv;
        ASSERT_TRUE(context.UTF8ToZqv(U8("caf\xC3\xA9"), zqv).IsSuccess());
        EXPECT_EQ(Text(zqv), "caf\xE9");
        AutoUString<UTF8> back;
        ASSERT_TRUE(context.ZqvToUTF8(zqv, back).IsSuccess());
        EXPECT_EQ(UTF8ToStd(back), "caf\xC3\xA9");
    }
}

TEST_P(ClientTranscodeTest, TheCountIsReadAndReset) {
    const CharacterSetResult failure(ICUResult(U_INVALID_CHAR_FOUND, "test"));
    transcode.LogError(failure);
    transcode.LogError(failure);
    EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::ResetCount), 2u);
    EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 0u);
}

TEST_P(ClientTranscodeTest, AnUnknownReportNameIsRetriedOnEveryCall) {
    RecordingIOMan ioman;
    Settings({{"_ZELClient_ReportEncoding_IANAName", "no-such-charset"},
              {"_ZELClient_ZqvEncoding_IANAName", "windows-1252"}});
    ClientTranscode::Configure();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(transcode.GetInitResultString(), "U_FILE_ACCESS_ERROR");
        EXPECT_EQ(transcode.GetReportSetName(), "no-such-charset");
        EXPECT_EQ(transcode.GetZqvSetName(), "windows-1252");
        EXPECT_FALSE(transcode.RequiredForZqvAndUTF8());
        AutoUString<IANANamedTextEncoding> out;
        EXPECT_TRUE(transcode.UTF8ToZqv(U8("ascii"), out).IsSuccess());
        EXPECT_EQ(Text(out), "ascii");
        EXPECT_EQ(Label(out), "windows-1252");
        EXPECT_TRUE(transcode.UTF8ToZqv(U8("caf\xC3\xA9"), out).IsFailure());
    }
    EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 2u);
}

TEST_P(ClientTranscodeTest, SeveralThreadsConvertThroughOneSetAtOnce) {
    Settings({{"_ZELClient_ZqvEncoding_IANAName", "Shift_JIS"}});
    ClientTranscode::Configure();
    ASSERT_TRUE(transcode.RequiredForZqvAndUTF8());
    // Japanese text, whose Shift_JIS form the converter builds byte by byte with state.
    const std::string text =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                AutoUString<IANANamedTextEncoding> zqv;
                AutoUString<UTF8> back;
                if (transcode.UTF8ToZqv(StdToUTF8Ref(text), zqv).IsFailure() ||
                    transcode.ZqvToUTF8(zqv, back).IsFailure() || UTF8ToStd(back) != text)
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(transcode.GetErrorCount(ClientTranscode::KeepCount), 0u);
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientTranscodeTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param[1] == 0 ? "C" : "CUTF8");
                         });

} // namespace
