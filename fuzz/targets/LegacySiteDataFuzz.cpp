// Fuzz target: arbitrary bytes taken as a site's legacy site data file, read for the site map.
// The reader answers true or false and never crashes; what it answers true for carries a site
// type that prints and parses back to itself.
#include "agent/sites/SiteMapHolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SiteMapHolder::SiteValues values;
    if (!SiteMapHolder::ReadLegacySiteData(ConstData(data, data + size), values)) return 0;
    if (!(SiteType(values.siteType.AsString()) == values.siteType)) __builtin_trap();
    return 0;
}
