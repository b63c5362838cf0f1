// The start-up's check of the agent's wiring: every service that a lower layer reaches through a
// seam, and that the running agent needs, is installed with the real service behind it, and the
// program holds every inspector family. The start-up runs the check once all its installations
// are done, before the service loop; a missing service stops it (MissingRequiredService, which the
// driver logs as an unhandled error naming the service). The services that the agent does not
// have yet are listed apart and written to the debug log.
//
// A later service that must be installed joins the list in CheckAgentServices with its name; one
// that is not built yet joins `notBuiltYet` until it is. Every service interface of the agent is
// in the table beside this file (RequiredServices.table) with its entry here, or with the reason
// why the start-up installs none: the seam check (scripts/check-seams.py) fails for one that the
// table does not hold.
#pragma once

#include <string>
#include <vector>

struct AgentServiceCheck {
    // Required and missing, by name.
    std::vector<std::string> missing;
    // Absent because the agent does not have them yet.
    std::vector<std::string> notBuiltYet;
};

// Looks at every seam that the start-up fills.
AgentServiceCheck CheckAgentServices();
// Raises MissingRequiredService naming every missing service (joined by ", ") when any is
// missing; writes the services not built yet to the debug log.
void RequireAgentServices();
