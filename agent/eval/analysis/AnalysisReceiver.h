// AnalysisReceiver: reads one property reference, a content message of the action site whose
// part of type application/x-Tarnel-RiDezevi-Property-Reference names an analysis
// ("dravin-context"), the URL of its site ("site-context"), a property of it ("x-property-id")
// and the id its results are reported under ("x-result-id"), and adds that property to the
// global table when the table does not hold the result id yet (when it does, the property is
// marked valid). The numbers are decimal digits, blanks allowed anywhere; anything else leaves
// the number invalid and the reference adds nothing. "x-keep-statistics" of "true", in any case,
// asks for statistics. Malformed fields never fail the reading, but a site context with a byte of
// 0x80 or above throws URLNonAscii when the property would be added.
#pragma once

#include "agent/eval/analysis/AnalysisPartReceiver.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/mime/BoundedCopy.h"

#include <cstddef>
#include <cstdint>
#include <string>

class AnalysisPropertyList;

class AnalysisReceiver : public AnalysisPartReceiver {
public:
    static constexpr std::size_t cSiteContextCapacity = 1024;
    static constexpr std::size_t cKeepStatisticsCapacity = 32;

    // Fills `table` (the global table), which must outlive the receiver.
    explicit AnalysisReceiver(AnalysisPropertyList& table);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    LineReceiver& StartBody(std::uint64_t position) override;

    // The site context of the last part read (at most 1024 bytes).
    ConstData GetSiteContext() const { return ConstData(siteContext); }
    // The analysis id of the last part read, valid or not.
    std::uint64_t GetDravinID() const { return analysisId.Value(); }

private:
    AnalysisPropertyList& table;
    Uint64Maker analysisId;
    Uint64Maker propertyId;
    Uint64Maker resultId;
    std::string siteContext;
    std::string keepStatistics;
    BoundedCopy filler;
};

// "true" without regard to case.
bool KeepStatisticsText(ConstData text);
