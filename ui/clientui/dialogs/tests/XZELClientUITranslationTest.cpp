// The built XZELClientUI with translation files among the initialisation's support files: the
// action request dialog's title as the user sees it, from the brand translation whatever the
// locale, and from the locale's own translation once the settings ask for the locale.
#include "ui/clientui/dialogs/tests/ClientUIProgramSession.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include "agent/ui/messages/InitializationInfo.h"
#include "testing/GeneratedLocale.h"
#include "testing/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace ClientUITesting;
using ::testing::HasSubstr;

struct SupportFile {
    const char* name;
    const char* text;
};

class XZELClientUITranslation : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = ClientUIProgramSession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session_.emplace(Testing::BuildPath(CLIENTUI_ARTEFACTS) + "/" + name);
    }

    void TearDown() override {
        if (!session_) return;
        session_->Agent().CloseOutput();
        EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
    }

    // The program in `locale` with `files`, one action offered; the title of the dialog that
    // shows.
    std::string DialogTitle(const std::string& locale, const std::vector<SupportFile>& files,
                            bool useLocale) {
        session_->Launch(locale);
        EXPECT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
        InitializationInfo info;
        info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(session_->BaseFolder()));
        info.settings.useLocale = useLocale;
        for (const SupportFile& file : files)
            info.supportFiles.emplace_back(
                EncodingCast<UStringRef<UTF8>>(std::string(file.text)),
                FileName(EncodingCast<UStringRef<UTF8>>(std::string(file.name))), FileName());
        session_->Agent().Send(info);
        session_->Agent().Send(MakeAction({}));
        const Testing::XDesktop& desktop = session_->Desktop();
        const auto deadline = std::chrono::steady_clock::now() + Testing::cXPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> windows =
                desktop.Search({"--onlyvisible", "--name", "Requests$"});
            if (!windows.empty()) {
                EXPECT_EQ(desktop.Screenshot("dialog"), "1280x1024");
                return desktop.Name(windows.front());
            }
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "no dialog: " << session_->Errors();
        return "";
    }

    std::optional<ClientUIProgramSession> session_;
};

const std::vector<SupportFile> cTranslations = {
    {"_brand.xlat", "Tarnel Action Requests\tx\tBrand Requests\n"},
    {"en.xlat", "Tarnel Action Requests\tEnglish Requests\n"},
};

TEST_F(XZELClientUITranslation, TheBrandTranslationRenamesTheDialogInTheCLocale) {
    EXPECT_EQ(DialogTitle("C", cTranslations, true), "Brand Requests");
}

TEST_F(XZELClientUITranslation, TheBrandTranslationAloneWhileTheLocaleIsNotAskedFor) {
    EXPECT_EQ(DialogTitle("C.UTF-8", cTranslations, false), "Brand Requests");
}

TEST_F(XZELClientUITranslation, TheLocalesTranslationWinsOnceTheSettingsAskForTheLocale) {
    const Testing::GeneratedLocale generated("en_US", "UTF-8");
    if (!generated.Available()) GTEST_SKIP() << "localedef cannot make en_US.UTF-8";
    EXPECT_EQ(DialogTitle(generated.Name(), cTranslations, true), "English Requests");
}

// A brand translation that the C locale cannot show: the dialog still comes up, with the
// fallback text where the translation would be, and the program ends normally; in C.UTF-8,
// with the settings asking for the locale, the same file is shown as it is.
const std::vector<SupportFile> cUnshowable = {
    {"_brand.xlat", "Title\tx\tT\xc3\xadtulo\nThere is 1 pending action.\tx\t\xc3\x89n\n"},
};

TEST_F(XZELClientUITranslation, ATranslationTheCLocaleCannotShowLeavesTheDialogUp) {
    EXPECT_EQ(DialogTitle("C", cUnshowable, false), "Tarnel Action Requests");
}

TEST_F(XZELClientUITranslation, TheSameTranslationIsShownInCUTF8) {
    EXPECT_EQ(DialogTitle("C.UTF-8", cUnshowable, true), "Tarnel Action Requests");
}

} // namespace
