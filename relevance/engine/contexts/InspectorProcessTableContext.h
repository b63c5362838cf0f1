// InspectorProcessTableContext: the host's table of programs seen running. A record of optional
// operations; inspectors raise their process-table error when the operation they need is empty.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class ProcessEntry;
class ProcessStatImage;
class MeasureLoggerStream;

class InspectorProcessTableContext {
public:
    virtual ~InspectorProcessTableContext() = default;

    // Entry `index`: its path, whether it is the first entry with that path, and whether its
    // executable existed when the entry was made. False past the last entry.
    bool (*GetProcessName)(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                           bool& fileFound) = nullptr;
    // The first entry of this application name, running or not; `fileFound` is left alone.
    bool (*GetProcessByName)(const UStringRef<UTF8>& name, AutoUString<UTF8>& path,
                             bool& fileFound) = nullptr;
    // Whether entry `index` has running processes.
    bool (*GetProcessActive)(std::uint32_t index) = nullptr;
    // The first entry of this application name that has running processes.
    bool (*GetProcessActiveByName)(const UStringRef<UTF8>& name, AutoUString<UTF8>& path,
                                   bool& fileFound) = nullptr;
    const ProcessEntry* (*GetProcessEntry)(std::uint32_t index) = nullptr;
    const ProcessEntry* (*GetProcessEntryByName)(const UStringRef<UTF8>& path) = nullptr;
    // The next usage event of the named application; false when none is left.
    bool (*GetAppEvent)(const UStringRef<UTF8>& name, MeasureLoggerStream& stream) = nullptr;
    // The usage summary of the named application.
    bool (*GetAppUsage)(const UStringRef<UTF8>& name, ProcessStatImage*& image,
                        std::uint32_t& count, std::uint32_t& running,
                        void* (*allocate)(unsigned)) = nullptr;
    // Changes whenever a program starts or stops or the table grows.
    std::uint32_t (*GetInstance)() = nullptr;
};

// The process-table context lacks the operation an inspector needs.
class InspectorProcessTableContextError : public DebuggableException {
public:
    InspectorProcessTableContextError() = default;
    InspectorProcessTableContextError(const InspectorProcessTableContextError&) = default;
    ~InspectorProcessTableContextError() override = default;
};
