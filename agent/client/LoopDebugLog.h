// The debug-log lines the service loop writes. Kept apart because the debug log's function names
// are also names of stop reasons.
#pragma once

#include <cstdint>
#include <string_view>

class OptionValues;

void LoopDebugMessage(std::string_view text);
void LoopUnexpectedError();
void LoopActionDebugMessage(std::uint64_t actionId, std::string_view text);
void LoopFailedToLoadActionSite();
void LoopSetLogDetail(OptionValues& values);
