// ReportedPropertyList: the report sequence state of one list of retrieved properties, as the
// report writer's question-result merges use it. The evaluation layer implements it for its
// property lists. A property id the list does not hold has sequence number 0, is neither
// statistical nor a timed value, and setting anything on it does nothing.
#pragma once

#include <cstdint>

class ReportedPropertyList {
public:
    virtual ~ReportedPropertyList() = default;

    // The number of the report that first carried the property's current results.
    virtual std::uint32_t GetReportSequence(std::uint64_t id) const = 0;
    virtual void SetReportSequence(std::uint64_t id, std::uint32_t sequence) = 0;
    virtual bool IsStatisticalProperty(std::uint64_t id) const = 0;
    virtual bool IsTimedValue(std::uint64_t id) const = 0;
    virtual void SetSawTimedValue(std::uint64_t id) = 0;
};
