// SideLinedState: the inspection fingerprints of a side-lined content file, at most three. The
// file stays aside while every fingerprint seems unchanged.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include <array>
#include <cstdint>

class SideLinedStateTooManyFingerprints : public DebuggableException {};
class SideLinedStateBadIndex : public DebuggableException {};

class SideLinedState {
public:
    static constexpr std::uint32_t cMaxSideLinedPrints = 3;

    // Appends `print` unless an equal one is held; SideLinedStateTooManyFingerprints when three
    // others are held.
    void AddInspectorFingerPrint(const InspectionFingerprint& print);
    // SideLinedStateBadIndex for an index not below the count.
    const InspectionFingerprint& GetInspectionFingerprint(std::uint32_t index) const;
    std::uint32_t Count() const { return m_count; }
    void Clear() { m_count = 0; }

private:
    std::array<InspectionFingerprint, cMaxSideLinedPrints> m_prints{};
    std::uint32_t m_count = 0;
};
