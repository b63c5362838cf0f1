// ActionSyntaxError: the message as UTF-8.
#include "agent/actions/script/ActionSyntaxError.h"

UStringRef<UTF8> ActionSyntaxError::uwhat() const noexcept {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(message.data());
    return UStringRef<UTF8>(begin, begin + message.size());
}
