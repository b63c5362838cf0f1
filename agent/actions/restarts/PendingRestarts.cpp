// The pending restarts, held in memory: a global mark and the list of names.
#include "agent/actions/restarts/PendingRestarts.h"

#include "foundation/core/bytes/Ascii.h"

#include <stdexcept>
#include <vector>

namespace {

struct PendingRestartState {
    bool pending = false;
    std::vector<std::string> names;
};

PendingRestartState& State() {
    static PendingRestartState state;
    return state;
}

bool Listed(std::string_view name) {
    for (const std::string& listed : State().names)
        if (Ascii::EqualIgnoringCase(ConstData(listed), ConstData(name))) return true;
    return false;
}

} // namespace

void SetGlobalRestartPending() {
    State().pending = true;
}

void SetRestartPending(std::string_view name) {
    if (Listed(name)) return;
    State().pending = true;
    State().names.emplace_back(name);
}

bool IsAnyRestartPending() {
    return State().pending;
}

bool IsRestartPending(std::string_view name) {
    return State().pending && Listed(name);
}

const std::string& GetPendingRestartName(std::size_t index) {
    return State().names.at(index);
}

void ClearPendingRestarts() {
    State() = PendingRestartState{};
}
