// The text operations in one include: search, comparison, sub-views, trimming, splitting,
// building, line-break removal and character positions.
#pragma once

#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/textops/RemoveLineBreaks.h"
#include "foundation/text/textops/StringHelpers.h"
#include "foundation/text/textops/TextBuilding.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/textops/TextSearch.h"
#include "foundation/text/textops/TextSplitting.h"
#include "foundation/text/textops/TextTrimming.h"
