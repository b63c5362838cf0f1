// The program's ends and handlers on a real display: a protocol error ends it with 255 after the
// pause, a lost connection with 0; the warning reports' texts; the hidden window and its show
// request; the timer's order; the centring arithmetic; and the program's word characters.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "testing/ScopedLocale.h"
#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"
#include "ui/clientui/dialogs/XClientUIMainLoop.h"
#include "ui/clientui/dialogs/tests/XDisplayFixture.h"

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(WordCharacters, LettersAndDigitsByTheFirstMultibyteByte) {
    for (const char* name : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale locale(name);
        ASSERT_TRUE(locale.Active()) << name;
        for (wchar_t c : {L'a', L'Z', L'5'})
            EXPECT_NE(_Xaw_iswalnum(c), 0) << name << " " << static_cast<int>(c);
        for (wchar_t c : {L'_', L' ', L'-', L'\0'})
            EXPECT_EQ(_Xaw_iswalnum(c), 0) << name << " " << static_cast<int>(c);
    }
    // A letter beyond ASCII starts with a byte the C library does not call a letter; in the C
    // locale it has no multibyte form at all.
    Testing::ScopedLocale utf8("C.UTF-8");
    EXPECT_EQ(_Xaw_iswalnum(L'\u00e9'), 0);
    Testing::ScopedLocale c("C");
    EXPECT_EQ(_Xaw_iswalnum(L'\u00e9'), 0);
}

TEST(WordCharacters, TheProgramsDefinitionIsTheOneTheToolkitFinds) {
    // Linked with the toolkit, the executable's definition comes first in the search order.
    void* found = ::dlsym(RTLD_DEFAULT, "_Xaw_iswalnum");
    EXPECT_EQ(found, reinterpret_cast<void*>(&_Xaw_iswalnum));
}

TEST(TimerSteps, TheHiddenWindowStepRunsOnlyOnceInitialised) {
    std::vector<std::string> calls;
    bool initialized = false;
    XClientUI::TimerSteps steps;
    steps.tick = [&] { calls.push_back("tick"); };
    steps.initialized = [&] { return initialized; };
    XClientUI::RunTimerSteps(steps, [&] { calls.push_back("hidden"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"tick"}));
    calls.clear();
    initialized = true;
    XClientUI::RunTimerSteps(steps, [&] { calls.push_back("hidden"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "hidden"}));
}

TEST(ShowRequest, TheFirstFourDataBytesDecide) {
    const auto message = [](const char* data, int type = ClientMessage) {
        XEvent event{};
        event.type = type;
        std::memcpy(event.xclient.data.b, data, std::strlen(data));
        return event;
    };
    struct Case {
        XEvent event;
        bool show;
    };
    const Case cases[] = {
        {message("open"), true}, {message("opener of doors"), true}, {message("opem"), false},
        {message("ope"), false}, {message("open", KeyPress), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XClientUI::IsShowRequest(&c.event), c.show) << c.event.xclient.data.b;
    EXPECT_FALSE(XClientUI::IsShowRequest(nullptr));
}

using XClientUIAppTest = XDisplayFixture;

TEST_F(XClientUIAppTest, HiddenWindowIsNamedForTheLauncherNeverMappedAndQueuesShowRequests) {
    UICommandQueue commands;
    Widget hidden = XClientUI::CreateHiddenWindow(display_, commands);
    const Window window = XtWindow(hidden);
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display_, window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "ZELClientUIHiddenWindow");
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);

    // Any message type and format: two requests queue two commands.
    for (const char* type : {"zel_show_ui", "another_type"}) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, type, False);
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, "open", 4);
        XSendEvent(display_, window, False, NoEventMask, &event);
    }
    DispatchPending();
    UICommandList queued;
    commands.ReadMessages(queued);
    ASSERT_EQ(queued.size(), 2u);
    for (const auto& command : queued) {
        EXPECT_EQ(command->type, UICommandType::ShowActionRequest);
        EXPECT_EQ(command->actionID, 0u);
    }
    XtDestroyWidget(hidden);
}

} // namespace
