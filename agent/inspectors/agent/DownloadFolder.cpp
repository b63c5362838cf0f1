// The download folder of the action being evaluated, the path of a named download in it and the
// downloaded files themselves. A running action's downloads are in its site's "__Download"
// folder; an action that is being prepared keeps them under the storage's
// "__Global/__Download/<site>/<action id>/named". Every answer derives the folder afresh.
#include "agent/inspectors/actions/CurrentAction.h"
#include "agent/inspectors/sites/Site.h"
#include "files/inspectors/objects/FilesystemObject.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/binary/Encoding.h"

#include <string>

namespace {

const UStringRef<UTF8> cNamedDownloads = U8("named");

folder ExistingFolder(const FileLocation& location) {
    folder result(true, location);
    if (!result.PassesFolderCheck()) throw NoSuchObject();
    return result;
}

file ExistingFile(const FileLocation& location) {
    file result(true, location);
    if (!result.PassesFileCheck()) throw NoSuchObject();
    return result;
}

folder CurrentActionDownloadFolder_of_world() {
    const InspectorActionData action = CurrentActionData();
    const site current = CurrentSite();
    const folder clientFolder = ClientFolder(Of{}, current);
    if (action.active)
        return folder_of(UTF8ToInspectorString(cRESERVED_DIRECTORY_DOWNLOAD), Of{}, clientFolder);
    const FileLocation named = clientFolder.Location()
                                   .Parent()
                                   .Child(cRESERVED_DIRECTORY_GLOBAL)
                                   .Child(cRESERVED_DIRECTORY_DOWNLOAD)
                                   .Child(current.SiteName())
                                   .Child(StdToUTF8Ref(std::to_string(action.id)))
                                   .Child(cNamedDownloads);
    return ExistingFolder(named);
}

bool downloadPath(InspectorResult<inspector_string> result, const inspector_string& name) {
    if (name.Text().IsEmpty()) return false;
    const folder downloads = CurrentActionDownloadFolder_of_world();
    if (!result.Wanted()) return true;
    const FileLocation entry = downloads.Location().Child(name.Text());
    result.Construct(UTF8ToInspectorString(entry.PathRef()));
    return true;
}

file downloadFile(const inspector_string& name) {
    return FileOfFolder(name, Of{}, CurrentActionDownloadFolder_of_world());
}

FileLocation WithEncoding(FileLocation location, const encoding& textEncoding) {
    location.SetEncoding(textEncoding.Value());
    return location;
}

folder CurrentActionDownloadFolder_of_encoding(Of, const encoding& textEncoding) {
    return ExistingFolder(
        WithEncoding(CurrentActionDownloadFolder_of_world().Location(), textEncoding));
}

file downloadFileOfEncoding(const inspector_string& name, Of, const encoding& textEncoding) {
    return ExistingFile(WithEncoding(downloadFile(name).Location(), textEncoding));
}

const Prop downloadFolder("download folder", "download folders",
                          &CurrentActionDownloadFolder_of_world, UnknownDependency);
const Prop path("download path", "download paths", &downloadPath, UnknownDependency);
const Prop downloadFileOfWorld("download file", "download files", &downloadFile, UnknownDependency);
const Prop downloadFolderOfEncoding("download folder", "download folders",
                                    &CurrentActionDownloadFolder_of_encoding, UnknownDependency);
const Prop fileOfEncoding("download file", "download files", &downloadFileOfEncoding,
                          UnknownDependency);

} // namespace
