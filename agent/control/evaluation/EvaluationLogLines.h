// The agent log and debug log lines of evaluation scheduling, kept apart from the site headers
// whose error names the debug log's declarations share.
#pragma once

#include <string_view>

namespace EvaluationLogLines {

void Entry(std::string_view text);
void Debug(std::string_view text);
void Verbose(std::string_view text);
void Pausing();
void Resuming();

} // namespace EvaluationLogLines
