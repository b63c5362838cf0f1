// A test-side base for notation stores that keep their notations in memory: there are no
// site-database rows to restore or write (NoNotationStore) and no legacy notation file to drop.
#pragma once

#include "agent/sites/content/NotationFile.h"

class NotationFileDouble : public NotationFile {
public:
    void RestoreNotations(DataReceiver&, std::uint32_t, AdviceList&) override {
        throw NoNotationStore();
    }
    void WriteNotations(std::uint32_t, bool) override { throw NoNotationStore(); }
    void SiteDataContainsNotations() override {}
    void DeleteOnDisk() override {}
};
