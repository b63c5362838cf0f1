// The quiet-mode notice on a real display: its texts with the period as local times of day (also
// across midnight), at most one with the times of the first, the button centred under the
// explanation, and OK closing it and queueing the close command.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "ui/clientui/dialogs/XQuietModeDialog.h"

#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "ui/clientui/dialogs/tests/XDisplayFixture.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <ctime>
#include <optional>
#include <string>

using namespace ClientUITesting;

namespace {

class XQuietModeDialogTest : public XDisplayFixture {
protected:
    void SetUp() override {
        XDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Five hours west of UTC all year: 22:13:20 UTC is 17:13:20 here.
        zone_.emplace("TZ", "EST5");
        ::tzset();
        dialog_.emplace(commands_);
    }

    void TearDown() override {
        dialog_.reset();
        zone_.reset();
        ::tzset();
        XDisplayFixture::TearDown();
    }

    Widget Child(const char* path) const {
        Widget widget = XtNameToWidget(dialog_->Shell(), path);
        EXPECT_NE(widget, nullptr) << path;
        return widget;
    }
    static std::string Resource(Widget widget, const char* name) {
        const char* text = nullptr;
        XtVaGetValues(widget, name, &text, nullptr);
        return text != nullptr ? text : "";
    }

    std::optional<Testing::ScopedEnvironment> zone_;
    UICommandQueue commands_;
    std::optional<XQuietModeDialog> dialog_;
};

TEST_F(XQuietModeDialogTest, ShowsThePeriodAsLocalTimesOfDayEvenAcrossMidnight) {
    struct Case {
        TimeInterval length;
        const char* text;
    };
    const Case cases[] = {
        {Minutes(90),
         "Your administrator has disabled this feature between 17:13:20 and 18:43:20."},
        // Ends the next day, local time.
        {Minutes(8 * 60),
         "Your administrator has disabled this feature between 17:13:20 and 01:13:20."},
    };
    for (const char* locale : cTextLocales) {
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            dialog_->ShowQuietModeDialog(cStart, cStart + c.length);
            ASSERT_NE(dialog_->Shell(), nullptr);
            EXPECT_EQ(Resource(dialog_->Shell(), XtNtitle), "Not Currently Available");
            EXPECT_EQ(Resource(Child("form.staticlabel"), XtNlabel), c.text);
            EXPECT_EQ(Resource(Child("form.ok"), XtNlabel), "OK");
            dialog_->RemoveQuietModeDialog();
            EXPECT_EQ(dialog_->Shell(), nullptr);
        }
    }
    UICommandList commands;
    commands_.ReadMessages(commands);
    EXPECT_TRUE(commands.empty());
}

TEST_F(XQuietModeDialogTest, ASecondStartChangesNothingAndOkClosesAndQueuesTheClose) {
    dialog_->ShowQuietModeDialog(cStart, cStart + Minutes(90));
    const Widget shell = dialog_->Shell();
    ASSERT_NE(shell, nullptr);
    DispatchPending();
    const std::string first = Resource(Child("form.staticlabel"), XtNlabel);
    dialog_->ShowQuietModeDialog(cStart + Minutes(600), cStart + Minutes(700));
    EXPECT_EQ(dialog_->Shell(), shell);
    EXPECT_EQ(Resource(Child("form.staticlabel"), XtNlabel), first);

    // The button centred under the explanation.
    Widget label = Child("form.staticlabel");
    Widget ok = Child("form.ok");
    Position labelX = 0;
    Position okX = 0;
    Dimension labelWidth = 0;
    Dimension okWidth = 0;
    XtVaGetValues(label, XtNx, &labelX, XtNwidth, &labelWidth, nullptr);
    XtVaGetValues(ok, XtNx, &okX, XtNwidth, &okWidth, nullptr);
    EXPECT_NEAR(okX + okWidth / 2.0, labelWidth / 2.0, 1.0);
    EXPECT_GT(okX, labelX);

    XtCallCallbacks(ok, XtNcallback, nullptr);
    EXPECT_EQ(dialog_->Shell(), nullptr);
    UICommandList commands;
    commands_.ReadMessages(commands);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front()->type, UICommandType::CloseQuietMode);
    EXPECT_EQ(commands.front()->actionID, 0u);
    EXPECT_EQ(commands.front()->minutes, 0);
    EXPECT_EQ(commands.front()->deadlineSeconds, 0u);
}

} // namespace
