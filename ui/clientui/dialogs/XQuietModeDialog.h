// The notice that the administrator has turned the action request dialog off for a while: the
// period as two local times of day and an "OK" button that closes the notice and gives the
// action request dialog back. At most one exists.
#pragma once

#include "foundation/core/time/Instant.h"
#include "ui/clientui/ClientUIWindows.h"
#include "ui/clientui/UICommandQueue.h"

#include <X11/Intrinsic.h>

#include <string>

class XQuietModeDialog final : public QuietModeWindow {
public:
    explicit XQuietModeDialog(UICommandQueue& commands);
    ~XQuietModeDialog() override;
    XQuietModeDialog(const XQuietModeDialog&) = delete;
    XQuietModeDialog& operator=(const XQuietModeDialog&) = delete;

    void ShowQuietModeDialog(Instant start, Instant end) override;
    void RemoveQuietModeDialog() override;

    // The shell, null while closed.
    Widget Shell() const { return toplevel_; }
    // The button.
    void OkCommand();

private:
    void CreateQuietModeDialog(Instant start, Instant end);

    UICommandQueue& commands_;
    Widget toplevel_ = nullptr;
    Widget message_ = nullptr;
    Widget ok_ = nullptr;
    std::string title_, messageText_, okLabel_;
};
