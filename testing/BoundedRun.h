// Running a piece of code that might never return, without hanging the test: the code runs in a
// forked child that gets a fixed time before an alarm ends it. For code that loops for ever when
// it is broken, such as a reader that never sees the end of a file.
#pragma once

#include <functional>
#include <string>

namespace Testing {

// Runs `body` in a child process and waits for it. True when the body returned (or threw) within
// `seconds`; false when the alarm ended the child first. The child shares nothing with the caller
// afterwards: what the body changes in memory is lost, what it writes to files stays.
bool FinishesWithin(unsigned seconds, const std::function<void()>& body);

// Runs `body` in a child process as FinishesWithin does and answers the text it returned, or
// "waited" when the alarm ended the child first.
std::string AnswerWithin(unsigned seconds, const std::function<std::string()>& body);

} // namespace Testing
