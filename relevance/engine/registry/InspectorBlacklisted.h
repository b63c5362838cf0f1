// InspectorBlacklisted: binding met a property or cast that the inspector blacklist disables.
// It carries the blacklist key of the inspector that was hit (MakeInspectorBlacklistName); its
// what() is the class name, and callers that report the error read the key.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <string>
#include <utility>

class InspectorBlacklisted : public DebuggableException {
public:
    explicit InspectorBlacklisted(std::string key) : key(std::move(key)) {}
    InspectorBlacklisted(const InspectorBlacklisted&) = default;
    ~InspectorBlacklisted() override;

    const std::string& Key() const { return key; }

private:
    std::string key;
};
