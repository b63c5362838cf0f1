// The user interface's file names and tab identifiers.
#include "agent/ui/manager/UIFileNames.h"

#include "foundation/text/textops/TextComparison.h"

FileName UnprocessedDashboardFileName() {
    return FileName(U8("_dashboard.html"));
}

FileName StandardDashboardFileName() {
    return FileName(U8("_currentDashboard.html"));
}

FileName UnprocessedTechnicianDashboardFileName() {
    return FileName(U8("_technician.html"));
}

FileName TechnicianDashboardFileName() {
    return FileName(U8("_currentTechnician.html"));
}

FileName NoSelectionFileName() {
    return FileName(U8("_noselection.html"));
}

FileName IconFileName() {
    return FileName(U8("_clientui.ico"));
}

UStringRef<UTF8> OffersTabID() {
    return U8("Offers");
}

UStringRef<UTF8> ProgressTabID() {
    return U8("Progress");
}

UStringRef<UTF8> LegacyDashboardTabID() {
    return U8("Dashboard");
}

UStringRef<UTF8> TechnicianDashboardTabID() {
    return U8("Technician");
}

bool IsExtendedTab(const UStringRef<UTF8>& tabID) {
    return tabID != OffersTabID() && tabID != ProgressTabID() && tabID != LegacyDashboardTabID() &&
           tabID != TechnicianDashboardTabID();
}
