// The report writer's, the archive build's and the archive manager's services over the agent's
// managers, and their installation.
#pragma once

// The report writer's services: the options manager's computer id, the host name, ClientTranscode's
// report character set and the crypto layer's envelope writers.
void InstallReportFileServices();
// The archive build's services (the clock, the control manager's stop request, the CPU budget,
// the logs, the options, the registration server, the client authentication and the report
// writer's envelope writers) and the archive manager's (the clock, the debug log, the allowed
// signature algorithms, the control manager's hurry for a user interface and the build).
void InstallArchiveServices();
