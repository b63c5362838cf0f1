// The side-lined file's fingerprints.
#include "agent/sites/content/SideLinedState.h"

#include <algorithm>

void SideLinedState::AddInspectorFingerPrint(const InspectionFingerprint& print) {
    const auto held = m_prints.begin() + m_count;
    if (std::find(m_prints.begin(), held, print) != held) return;
    if (m_count == cMaxSideLinedPrints) throw SideLinedStateTooManyFingerprints();
    m_prints[m_count++] = print;
}

const InspectionFingerprint& SideLinedState::GetInspectionFingerprint(std::uint32_t index) const {
    if (index >= m_count) throw SideLinedStateBadIndex();
    return m_prints[index];
}
