// The sites' notation store installation.
#include "agent/sites/SiteNotationStore.h"

#include "agent/sites/Site.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/notation/NotationStore.h"
#include "files/storage/StoragePath.h"

// Installs a callback that derives, from a content file and its owning site, the context its
// notations are stored under; an owner that is not a Site raises NoNotationStore.
void InstallSiteNotationStore(NotationRestoreTarget* target) {
    StoredNotationFile::Install(
        [](MessageFile& file) {
            auto* site = dynamic_cast<Site*>(&file.Owner());
            if (!site) throw NoNotationStore();
            const UStringRef<UTF8> name = site->Name();
            // The database getter is passed as a function, so building the context does not fetch
            // the database.
            return NotationStoreContext{
                [] { return Site::GetSiteDataDb(); }, std::string(name.begin(), name.end()),
                file.GetNotationFileLocation(), file.GetTempNotationFileLocation()};
        },
        target);
}
