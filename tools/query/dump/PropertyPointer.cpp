// PropertyPointer: the orders of the three kinds of catalogue entries.
#include "tools/query/dump/PropertyPointer.h"

bool PropertyPointerConstData::operator<(const PropertyPointer* other) const {
    const auto* same = dynamic_cast<const PropertyPointerConstData*>(other);
    if (same == nullptr) return KindLess(other);
    return text < same->text;
}

bool PropertyPointerUnaryOperator::operator<(const PropertyPointer* other) const {
    const auto* same = dynamic_cast<const PropertyPointerUnaryOperator*>(other);
    if (same == nullptr) return KindLess(other);
    return static_cast<std::uint32_t>(id) < static_cast<std::uint32_t>(same->id);
}

bool PropertyPointerBinaryOperator::operator<(const PropertyPointer* other) const {
    const auto* same = dynamic_cast<const PropertyPointerBinaryOperator*>(other);
    if (same == nullptr) return KindLess(other);
    if (const int order = otherType.compare(same->otherType); order != 0) return order < 0;
    return static_cast<std::uint32_t>(id) < static_cast<std::uint32_t>(same->id);
}
