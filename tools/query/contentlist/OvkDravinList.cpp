// Building the query tools' content-message snapshot from the site database, and the search
// over it.
#include "tools/query/contentlist/OvkDravinList.h"

#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/notation/NotationBufferColumn.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"

#include <algorithm>

std::unique_ptr<OvkDravinList> OvkDravinList::theList;

namespace {

constexpr char selectNotations[] = "SELECT NotationBuffer FROM NOTATION_FILE WHERE Site_Name = ?";

bool SameBytes(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

OvkDravinList& OvkDravinList::TheDravinList() {
    // Kept only once built whole: a failure leaves nothing behind, and the next call reads again.
    if (!theList) theList = std::make_unique<OvkDravinList>();
    return *theList;
}

OvkDravinList::OvkDravinList() {
    const FileLocation database = StoragePath::GetSiteDataDbLocation();
    if (!UnixPlatform::StatusOf(database).Info().Exists()) return;

    const SQLite::AutoDatabase db =
        OpenSQLiteDatabase(database, TimeInterval::Greatest(), ReadOnly);
    const SQLite::AutoStmt stmt = SQLite::prepare(db, selectNotations, -1);
    for (const SiteMap* site = SiteMapHolder::List(); site; site = site->next) {
        SQLite::bind(stmt, 1, site->name.Ref());
        // The stepper throws the statement's error for a step that gives neither a row nor the
        // end, and resets the statement when it goes.
        for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step()) {
            const NotationBuffer notation = SQLite::column<NotationBuffer>(stmt, 0);
            const MessageFlags flags = notation.Flags();
            records_.Emplace(SqlDravinData{CopiedUString<UTF8>(site->siteLocator.Ref()),
                                           (flags & MessageFlag::relevant) != 0,
                                           (flags & MessageFlag::offer) != 0,
                                           (flags & MessageFlag::leaf) != 0, notation.DravinID()});
        }
    }
}

bool OvkDravinList::ContextGetEvaluatingDravinRelevance() {
    return false;
}

void OvkDravinList::ResetForTesting() {
    theList.reset();
}

bool OvkGetDravinProperties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                            bool offersOnly) {
    if (!site || !data) return false;
    const OvkDravinList& list = OvkDravinList::TheDravinList();
    const UStringRef<UTF8> url = site->siteLocator.Ref();
    for (std::size_t i = data->index; i < list.Count(); ++i) {
        const SqlDravinData& record = list[i];
        if (!record.leaf || (relevantOnly && !record.relevant) || (offersOnly && !record.offer))
            continue;
        if (!SameBytes(record.siteUrl.Ref(), url)) continue;
        data->index = static_cast<std::uint32_t>(i);
        data->id = record.contentId;
        data->relevant = record.relevant;
        data->headerSize = 0;
        data->headersUnavailable = false;
        data->siteName = record.siteUrl.Ref();
        return true;
    }
    return false;
}
