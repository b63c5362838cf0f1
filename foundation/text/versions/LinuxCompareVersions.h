// LinuxCompareVersions: the text order of version strings that are not plain dotted versions
// ("1.2b", "2.6.32-431.el6"). Runs of digits compare as numbers, a run with more leading zeros
// sorting first as a decimal fraction would (1.05 < 1.5, 00 < 0); other bytes compare as
// unsigned bytes.
#pragma once

// Negative, zero or positive as the NUL-terminated `a` sorts before, equal to or after `b`.
int LinuxCompareVersions(const char* a, const char* b);
