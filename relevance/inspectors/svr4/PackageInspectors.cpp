// The SVR4 package and patch getters and iterators.
#include "relevance/inspectors/svr4/PackageInspectors.h"

#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/svr4/PackageText.h"
#include "relevance/inspectors/svr4/PatchRuns.h"
#include "relevance/inspectors/svr4/PkginfoFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::string_view BytesOf(const inspector_string& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

inspector_string ValueOf(const std::optional<std::string>& value) {
    if (!value) throw NoSuchObject();
    return LocalText(*value);
}

} // namespace

inspector_string AsString(const packageinfo& package) {
    const pkginfoItem& record = package.Record();
    if (!record.name || !record.version || !record.vendor) throw NoSuchObject();
    const inspector_string values[] = {LocalText(record.instance), LocalText(*record.version),
                                       LocalText(*record.name), LocalText(*record.vendor)};
    // a double quote before and after each value, a blank between two
    std::size_t size = 4 * 2 + 3;
    for (const inspector_string& value : values)
        size += value.Bytes().Size();
    auto* text = static_cast<char*>(Allocate_Inspector_Memory(static_cast<std::uint32_t>(size)));
    if (text == nullptr) throw NoSuchObject();
    char* at = text;
    for (const inspector_string& value : values) {
        if (at != text) *at++ = ' ';
        *at++ = '"';
        const std::string_view bytes = BytesOf(value);
        at = std::copy(bytes.begin(), bytes.end(), at);
        *at++ = '"';
    }
    const auto* utf8 = reinterpret_cast<const std::uint8_t*>(text);
    return UTF8ToInspectorString(UStringRef<UTF8>(utf8, utf8 + size));
}

inspector_string param_of_packageinfo(const inspector_string& key, const packageinfo& package) {
    std::optional<OpenedPkginfo> opened =
        OpenPkginfo(package.Generation()->packageDir, package.Record().instance);
    if (!opened) throw NoSuchObject();
    LineBuffer buffer;
    buffer.MakeRoomFor(opened->size, 0);
    const std::string wanted = std::string(BytesOf(key)) + "=";
    while (std::optional<std::string_view> line = buffer.ReadLine(opened->file.Get())) {
        if (std::optional<std::string> value = GetValue(StripTrailingWhite(*line), wanted))
            return LocalText(*value);
    }
    throw NoSuchObject();
}

inspector_string pkginst_of_packageinfo(const packageinfo& package) {
    return LocalText(package.Record().instance);
}
inspector_string name_of_packageinfo(const packageinfo& package) {
    return ValueOf(package.Record().name);
}
inspector_string arch_of_packageinfo(const packageinfo& package) {
    return ValueOf(package.Record().arch);
}
inspector_string version_of_packageinfo(const packageinfo& package) {
    return ValueOf(package.Record().version);
}
inspector_string vendor_of_packageinfo(const packageinfo& package) {
    return ValueOf(package.Record().vendor);
}
inspector_string catg_of_packageinfo(const packageinfo& package) {
    return ValueOf(package.Record().category);
}

std::span<const std::string_view> PatchIdsOf(const packagedb& db) {
    return db.GetPatchIdArray();
}

std::span<const std::string_view> PatchIdsOf(const packageinfo& package) {
    const auto& list = package.Record().patchList;
    if (!list) return {};
    return *list;
}

inspector_string patch_id_of_packagedb(const inspector_string& id, const packagedb& db) {
    const std::optional<std::string_view> found = db.Generation()->FindPatchId(LocalIndex(id));
    if (!found) throw NoSuchObject();
    return LocalText(*found);
}

inspector_string patch_id_of_packageinfo(const inspector_string& id, const packageinfo& package) {
    const std::span<const std::string_view> ids = PatchIdsOf(package);
    const auto found = std::find(ids.begin(), ids.end(), LocalIndex(id));
    if (found == ids.end()) throw NoSuchObject();
    return LocalText(*found);
}

namespace {

template <class O>
patch RunOfIndex(const inspector_string& id, const O& object) {
    const auto run = FindRun(PatchIdsOf(object), LocalIndex(id));
    if (!run) throw NoSuchObject();
    return patch(object.Generation(), *run);
}

// The text of `id` from its revision position on.
std::size_t RevisionPositionOf(const patch& value) {
    const std::optional<std::size_t> position = RevisionPosition(value.First());
    if (!position) throw NoSuchObject();
    return *position;
}

} // namespace

patch patch_of_packagedb(const inspector_string& id, const packagedb& db) {
    return RunOfIndex(id, db);
}

patch patch_of_packageinfo(const inspector_string& id, const packageinfo& package) {
    return RunOfIndex(id, package);
}

inspector_string base_of_patch(const patch& value) {
    return LocalText(value.First().substr(0, BaseLength(value.First())));
}

inspector_string least_revision_of_patch(const patch& value) {
    return LocalText(value.First().substr(RevisionPositionOf(value)));
}

inspector_string greatest_revision_of_patch(const patch& value) {
    const std::size_t position = RevisionPositionOf(value);
    const std::string_view base = value.First();
    for (auto id = value.Ids().rbegin(); id != value.Ids().rend(); ++id)
        if (ExtendsBase(*id, base, position - 1)) return LocalText(id->substr(position));
    throw NoSuchObject();
}

inspector_string revision_of_patch(const inspector_string& revision, const patch& value) {
    const std::size_t position = RevisionPositionOf(value);
    const std::string wanted = LocalIndex(revision);
    for (std::string_view id : value.Ids())
        if (id.size() >= position && id.substr(position) == wanted) return LocalText(wanted);
    throw NoSuchObject();
}

packageinfo packageinfo_iterator::First(const packagedb& db) {
    index = 0;
    return Next(db);
}

packageinfo packageinfo_iterator::Next(const packagedb& db) {
    return db.GetElement(index++);
}

template <class O>
inspector_string patch_id_list_iterator<O>::Next(const O& object) {
    const std::span<const std::string_view> ids = PatchIdsOf(object);
    if (position >= ids.size()) throw NoSuchObject();
    return LocalText(ids[position++]);
}

template <class O>
patch patch_run_iterator<O>::Next(const O& object) {
    const std::span<const std::string_view> ids = PatchIdsOf(object);
    if (position >= ids.size()) throw NoSuchObject();
    const std::span<const std::string_view> run = RunAt(ids, position);
    position += run.size();
    return patch(object.Generation(), run);
}

template class patch_id_list_iterator<packagedb>;
template class patch_id_list_iterator<packageinfo>;
template class patch_run_iterator<packagedb>;
template class patch_run_iterator<packageinfo>;

inspector_string revision_iterator::Next(const patch& value) {
    const std::size_t revision = RevisionPositionOf(value);
    const std::span<const std::string_view> ids = value.Ids();
    if (position >= ids.size() || ids[position].size() < revision) throw NoSuchObject();
    return LocalText(ids[position++].substr(revision));
}
