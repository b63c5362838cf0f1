// PatternGrowth: an estimate, made before the platform sees an extended pattern, of how much
// compiling it would cost. The platform copies a repeated part once for every repetition it must
// be able to match ("a+" is "a" then "a*", "a{3}" is "aaa"), so stacked or nested repetitions
// grow a pattern exponentially; and it works out, for each part, every part that may follow it
// without consuming a character, which grows with the square of a run of optional parts and
// faster when such runs are themselves repeated. Either kind of growth can keep the platform
// compiling for minutes or hours. The estimate follows the pattern's structure (groups,
// alternatives, bracket expressions, escapes and the five repetition operators) closely enough
// to refuse such patterns while passing any pattern written to be read.
#pragma once

// Whether compiling the pattern (NUL-terminated, extended syntax) would grow beyond bounds:
// beyond 100000 parts, or with optional parts that weigh more than 800 (an optional part, even
// an empty group, weighs at least one, each copy of it counts, and a repetition of something
// optional weighs several times what it repeats).
bool GrowsBeyondBounds(const char* pattern);
