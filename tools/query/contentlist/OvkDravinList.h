// OvkDravinList: the query tools' read-only snapshot of the content messages of every subscribed
// site, read once from the agent's site database, and OvkGetDravinProperties, the search over it
// that the query tools' inspector context offers to the content-message inspectors.
#pragma once

#include "foundation/core/containers/ExtensibleArray.h"
#include "tools/query/contentlist/SqlDravinData.h"

#include <cstddef>
#include <memory>

class SiteMap;
struct InspectorDravinData;

class OvkDravinList {
public:
    // The process's snapshot, built on the first call. When building fails the error propagates
    // and nothing is kept, so the next call tries again.
    static OvkDravinList& TheDravinList();

    // Reads the snapshot: for each entry of the site map holder's list, in list order, the
    // NOTATION_FILE rows of that site in the site database, opened read-only. A missing database
    // gives an empty snapshot; database errors throw SQLite::Error.
    OvkDravinList();

    OvkDravinList(const OvkDravinList&) = delete;
    OvkDravinList& operator=(const OvkDravinList&) = delete;

    // The record at `index` (from 0); requires index < Count().
    const SqlDravinData& operator[](std::size_t index) const { return records_[index]; }
    std::size_t Count() const { return records_.Count(); }

    // Always false: the query tools never evaluate a content message's relevance.
    static bool ContextGetEvaluatingDravinRelevance();

    // Tests only: forgets the process's snapshot so that the next TheDravinList reads again.
    // References handed out before become invalid.
    static void ResetForTesting();

private:
    ExtensibleArray<SqlDravinData, 30> records_;

    static std::unique_ptr<OvkDravinList> theList;
};

// Finds the first leaf content message of `site` in the snapshot at or after `data->index`
// (relevant ones only when `relevantOnly`, offers only when `offersOnly`), comparing site URLs
// byte-wise. On a hit fills `data` (index, id, relevant, site URL viewing the snapshot's text,
// header size 0, headers available) and answers true; otherwise leaves `data` unchanged and
// answers false, as it does when `site` or `data` is null. Building the snapshot may throw.
bool OvkGetDravinProperties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                            bool offersOnly);
