// The installed maker of notation stores.
#include "agent/sites/content/NotationFile.h"

#include <utility>

namespace {

NotationFile::Factory& InstalledFactory() {
    static NotationFile::Factory factory;
    return factory;
}

} // namespace

void NotationFile::SetFactory(Factory factory) {
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<NotationFile> NotationFile::Make(MessageFile& file) {
    if (!InstalledFactory()) throw NoNotationStore();
    return InstalledFactory()(file);
}
