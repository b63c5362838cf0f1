#include "agent/client/MissingRequiredService.h"

#include "foundation/core/textview/StdTextViews.h"

#include <utility>

MissingRequiredService::MissingRequiredService(std::string name)
    : name_(std::move(name)), text_("Required service not installed: " + name_) {}

UStringRef<UTF8> MissingRequiredService::uwhat() const noexcept {
    return StdToUTF8Ref(text_);
}
