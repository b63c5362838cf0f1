// The text operations in one include: search, comparison, sub-views, trimming, splitting,
// building, line-break removal and character positions.
#pragma once

#include "foundation/textops/CharPositions.h"
#include "foundation/textops/RemoveLineBreaks.h"
#include "foundation/textops/StringHelpers.h"
#include "foundation/textops/TextBuilding.h"
#include "foundation/textops/TextComparison.h"
#include "foundation/textops/TextSearch.h"
#include "foundation/textops/TextSplitting.h"
#include "foundation/textops/TextTrimming.h"
