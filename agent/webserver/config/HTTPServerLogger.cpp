// The process-wide server logger.
#include "agent/webserver/config/HTTPServerLogger.h"

HTTPServerLogger* HTTPServerLogger::s_logger = nullptr;

HTTPServerLogger& HTTPServerLogger::The() {
    if (!s_logger) throw HTTPServerLoggerNotInstalled();
    return *s_logger;
}
