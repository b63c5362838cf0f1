// The installed advice list and the empty list that stands in until one is installed.
#include "agent/sites/content/AdviceList.h"

namespace {

// optional: the stand-in until the advice list is installed holds no message, so there is none to
// remove or write back.
class EmptyAdviceList final : public AdviceList {
public:
    std::uint32_t Count() const override { return 0; }
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return false; }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
};

AdviceList*& Installed() {
    static AdviceList* list = nullptr;
    return list;
}

} // namespace

AdviceList& AdviceList::TheAdviceList() {
    static EmptyAdviceList empty;
    return Installed() ? *Installed() : empty;
}

void AdviceList::Install(AdviceList* list) {
    Installed() = list;
}
