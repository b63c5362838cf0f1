// The preview and confirmation windows on a real display: their texts, their buttons' commands
// and places, at most one of each, the message field's width that only grows, and a window never
// showing the text of an action that is no longer offered.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "ui/clientui/dialogs/XActionDetailsDialogs.h"

#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"
#include "ui/clientui/dialogs/tests/XDisplayFixture.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <optional>
#include <string>
#include <vector>

using namespace ClientUITesting;

namespace {

class XActionDetailsDialogsTest : public XDisplayFixture {
protected:
    void SetUp() override {
        XDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        actions_ = {
            MakeAction({.id = 1, .title = "T1", .preview = std::string("echo one")}),
            MakeAction({.id = 2,
                        .title = "T2",
                        .preActionMessage = std::string("Save your files first.")}),
            MakeAction(
                {.id = 3, .title = "T3", .preActionMessage = std::string("Close the editor.")}),
        };
        dialogs_.emplace(actions_, commands_);
    }

    void TearDown() override {
        dialogs_.reset();
        XDisplayFixture::TearDown();
    }

    static Widget Child(Widget shell, const char* path) {
        Widget widget = XtNameToWidget(shell, path);
        EXPECT_NE(widget, nullptr) << path;
        return widget;
    }
    static std::string Resource(Widget widget, const char* name) {
        const char* text = nullptr;
        XtVaGetValues(widget, name, &text, nullptr);
        return text != nullptr ? text : "";
    }
    static Position X(Widget widget) {
        Position x = 0;
        XtVaGetValues(widget, XtNx, &x, nullptr);
        return x;
    }
    static Dimension Width(Widget widget) {
        Dimension width = 0;
        XtVaGetValues(widget, XtNwidth, &width, nullptr);
        return width;
    }
    static void Press(Widget shell, const char* button) {
        XtCallCallbacks(Child(shell, button), XtNcallback, nullptr);
    }
    std::vector<std::pair<UICommandType, std::uint64_t>> Commands() {
        UICommandList commands;
        commands_.ReadMessages(commands);
        std::vector<std::pair<UICommandType, std::uint64_t>> read;
        for (const auto& command : commands)
            read.emplace_back(command->type, command->actionID);
        return read;
    }

    std::vector<ActionRequest> actions_;
    UICommandQueue commands_;
    std::optional<XActionDetailsDialogs> dialogs_;
};

using Queued = std::vector<std::pair<UICommandType, std::uint64_t>>;

TEST_F(XActionDetailsDialogsTest, ThePreviewShowsTheScriptAndItsOkQueuesTheCloseWithoutAnID) {
    dialogs_->ShowActionDetailsDialog(1);
    Widget shell = dialogs_->DetailsShell();
    ASSERT_NE(shell, nullptr);
    DispatchPending();
    EXPECT_EQ(Resource(shell, XtNtitle), "Action Script Preview");
    EXPECT_EQ(Resource(Child(shell, "form.actiondetails"), XtNstring), "echo one");
    Widget text = Child(shell, "form.actiondetails");
    Widget ok = Child(shell, "form.ok");
    EXPECT_EQ(Resource(ok, XtNlabel), "OK");
    // Right-aligned under the text: its right edge where the text's width and border end,
    // counted from the form's left edge.
    Dimension border = 0;
    XtVaGetValues(text, XtNborderWidth, &border, nullptr);
    EXPECT_EQ(X(ok) + Width(ok), Width(text) + border);
    EXPECT_GT(X(ok), X(text) + Width(text) / 2);

    // Open already: a second request changes nothing.
    dialogs_->ShowActionDetailsDialog(2);
    EXPECT_EQ(dialogs_->DetailsShell(), shell);
    EXPECT_EQ(Resource(Child(shell, "form.actiondetails"), XtNstring), "echo one");

    Press(shell, "form.ok");
    EXPECT_EQ(dialogs_->DetailsShell(), nullptr);
    EXPECT_EQ(Commands(), (Queued{{UICommandType::CloseActionDetails, 0}}));
}

TEST_F(XActionDetailsDialogsTest, AnActionNoLongerOfferedShowsAnEmptyTextNotThePreviousOne) {
    dialogs_->ShowActionDetailsDialog(1);
    ASSERT_NE(dialogs_->DetailsShell(), nullptr);
    Press(dialogs_->DetailsShell(), "form.ok");
    dialogs_->ShowConfirmationRequestDialog(2);
    ASSERT_NE(dialogs_->ConfirmationShell(), nullptr);
    Press(dialogs_->ConfirmationShell(), "form.cancel");
    actions_.clear();

    dialogs_->ShowActionDetailsDialog(1);
    ASSERT_NE(dialogs_->DetailsShell(), nullptr);
    EXPECT_EQ(Resource(Child(dialogs_->DetailsShell(), "form.actiondetails"), XtNstring), "");
    dialogs_->ShowConfirmationRequestDialog(2);
    Widget confirmation = dialogs_->ConfirmationShell();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(Resource(Child(confirmation, "form.actiontitle"), XtNlabel), "");
    EXPECT_EQ(Resource(Child(confirmation, "form.actionconfirmation"), XtNstring), "");
}

TEST_F(XActionDetailsDialogsTest, TheConfirmationShowsTheActionAndItsMessageWithOkLeftOfCancel) {
    dialogs_->ShowConfirmationRequestDialog(2);
    Widget shell = dialogs_->ConfirmationShell();
    ASSERT_NE(shell, nullptr);
    DispatchPending();
    EXPECT_EQ(Resource(shell, XtNtitle), "Confirmation Required");
    EXPECT_EQ(Resource(Child(shell, "form.actiontitle"), XtNlabel), "T2");
    EXPECT_EQ(Resource(Child(shell, "form.staticlabel"), XtNlabel),
              "This action requires you to acknowledge the following confirmation message:");
    Widget text = Child(shell, "form.actionconfirmation");
    EXPECT_EQ(Resource(text, XtNstring), "Save your files first.");
    EXPECT_GE(Width(text), 500);
    Widget ok = Child(shell, "form.ok");
    Widget cancel = Child(shell, "form.cancel");
    EXPECT_EQ(Resource(ok, XtNlabel), "OK");
    EXPECT_EQ(Resource(cancel, XtNlabel), "Cancel");
    EXPECT_LT(X(ok) + Width(ok), X(cancel));
    Dimension border = 0;
    XtVaGetValues(text, XtNborderWidth, &border, nullptr);
    EXPECT_EQ(X(cancel) + Width(cancel), Width(text) + border);

    // A second request while it is open is dropped: the ID and texts stay.
    dialogs_->ShowConfirmationRequestDialog(3);
    EXPECT_EQ(dialogs_->ConfirmationShell(), shell);
    EXPECT_EQ(Resource(Child(shell, "form.actiontitle"), XtNlabel), "T2");
    EXPECT_TRUE(Commands().empty());
}

TEST_F(XActionDetailsDialogsTest, OkConfirmsAndCancelWithdrawsTheActionBothClosingFirst) {
    struct Case {
        const char* button;
        UICommandType command;
    };
    for (const Case& c : {Case{"form.ok", UICommandType::ConfirmAction},
                          Case{"form.cancel", UICommandType::CancelConfirmation}}) {
        SCOPED_TRACE(c.button);
        dialogs_->ShowConfirmationRequestDialog(3);
        ASSERT_NE(dialogs_->ConfirmationShell(), nullptr);
        Press(dialogs_->ConfirmationShell(), c.button);
        EXPECT_EQ(dialogs_->ConfirmationShell(), nullptr);
        EXPECT_EQ(Commands(), (Queued{{c.command, 3}}));
    }
}

TEST_F(XActionDetailsDialogsTest, AWiderCaptionWidensTheMessageFieldForLaterOpeningsToo) {
    EXPECT_EQ(dialogs_->MessageControlWidth(), 500);
    {
        const std::string wide(120, 'W');
        const std::string line =
            "This action requires you to acknowledge the following confirmation message:\t" + wide +
            "\n";
        const FormatOverrideSet set(EncodingCast<UStringRef<UTF8>>(line.c_str()),
                                    EncodingCast<UStringRef<UTF8>>(""));
        const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
        dialogs_->ShowConfirmationRequestDialog(2);
        ASSERT_NE(dialogs_->ConfirmationShell(), nullptr);
        Widget caption = Child(dialogs_->ConfirmationShell(), "form.staticlabel");
        ASSERT_GT(Width(caption), 500);
        EXPECT_EQ(dialogs_->MessageControlWidth(), Width(caption));
        EXPECT_EQ(Width(Child(dialogs_->ConfirmationShell(), "form.actionconfirmation")),
                  Width(caption));
        Press(dialogs_->ConfirmationShell(), "form.ok");
    }
    // The translation is gone, the width stays.
    const Dimension widened = dialogs_->MessageControlWidth();
    dialogs_->ShowConfirmationRequestDialog(2);
    ASSERT_NE(dialogs_->ConfirmationShell(), nullptr);
    EXPECT_EQ(Width(Child(dialogs_->ConfirmationShell(), "form.actionconfirmation")), widened);
}

} // namespace
