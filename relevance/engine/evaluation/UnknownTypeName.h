// A coercion named a type that the registry does not hold.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <string>
#include <utility>

class UnknownTypeName : public DebuggableException {
public:
    explicit UnknownTypeName(std::string name) : name(std::move(name)) {}
    UnknownTypeName(const UnknownTypeName&) = default;
    ~UnknownTypeName() override;

    const std::string& Name() const { return name; }

private:
    std::string name;
};
