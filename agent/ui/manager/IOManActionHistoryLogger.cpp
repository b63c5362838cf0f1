// The action history's lines through the user-interface manager's log queue.
#include "agent/ui/manager/IOManActionHistoryLogger.h"

#include "foundation/core/textview/StdTextViews.h"

void IOManActionHistoryLogger::Log(std::string_view line) {
    ioMan_.ITListenerLog(StdToUTF8Ref(line), false);
}
