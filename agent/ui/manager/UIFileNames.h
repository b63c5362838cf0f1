// The well-known files of the user-interface cache (the dashboards before and after their
// relevance was worked out, the empty-selection page, the icon) and the identifiers of the
// interface's tabs: a tab that is none of the four is an extended tab, whose pages live in a
// folder of its name.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileName.h"

FileName UnprocessedDashboardFileName();
FileName StandardDashboardFileName();
FileName UnprocessedTechnicianDashboardFileName();
FileName TechnicianDashboardFileName();
FileName NoSelectionFileName();
FileName IconFileName();

UStringRef<UTF8> OffersTabID();
UStringRef<UTF8> ProgressTabID();
UStringRef<UTF8> LegacyDashboardTabID();
UStringRef<UTF8> TechnicianDashboardTabID();
// Byte for byte.
bool IsExtendedTab(const UStringRef<UTF8>& tabID);
