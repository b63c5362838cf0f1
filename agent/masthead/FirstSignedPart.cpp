#include "agent/masthead/FirstSignedPart.h"

#include "agent/masthead/MastheadErrors.h"

FirstSignedPart::FirstSignedPart(const std::string& boundary, LineReceiver& target)
    : remover_(target) {
    splitter_(remover_, boundary);
}

void FirstSignedPart::Start(std::uint64_t position) {
    remover_.Reset();
    splitter_.Start(position);
}

void FirstSignedPart::ReceiveEnd(std::uint64_t position) {
    splitter_.ReceiveEnd(position);
    if (!remover_.FirstPartDone()) throw MultipartFirstPartMissing();
    // A closed part ends before the delimiter line that closes it.
    if (remover_.FirstPartEnd() == position) throw MultipartPartUnterminated();
}
