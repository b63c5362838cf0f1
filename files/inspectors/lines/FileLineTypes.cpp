// The relevance vocabulary of file lines: the type "file line" (a "string"), the line numbers,
// the previous and next lines, and the numbered and iterated lines of a file in their strict,
// lenient and locked forms. Registered in this order at static initialisation.
#include "files/inspectors/lines/FileLine.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

namespace {

using Lines = IteratedPropertyOfObject<line_iterator, file_line, file>;
using MatchingLines =
    IteratedPropertyByIndexOfObject<line_iterator, file_line, inspector_string, file>;
using Neighbour = file_line (*)(Of, const file_line&);
using Numbered = file_line (*)(const integer&, Of, const file&);

const DerivedType<file_line, inspector_string, FingerprintingChoice::fingerprinted>
    make_file_line_type;

// Counts from 1 while file_line::Index() counts from 0: the line with index 4 answers 5.
const Prop lineNumber("line number", "line numbers", &LineNumber, DependsOnlyOnParameters);
// Shares LineNumber with "line number", since a line's number does not depend on how its text was
// decoded.
const Prop rawlineNumber("rawline number", "rawline numbers", &LineNumber, DependsOnlyOnParameters);
// PreviousLine is overloaded, and the conversion to Neighbour picks the form without the lenient
// flag; a bare &PreviousLine would be ambiguous. These four neighbour properties are the ones
// registered without DependsOnlyOnParameters.
const Prop previousLine("previous line", "previous lines", Neighbour(&PreviousLine));
// Leniency belongs to the phrase, not to the line it starts from: asked of a line read strictly,
// this still decodes its neighbour leniently.
const Prop previousRawline("previous rawline", "previous rawlines", Neighbour(&PreviousRawLine));
const Prop nextLine("next line", "next lines", Neighbour(&NextLine));
const Prop nextRawline("next rawline", "next rawlines", Neighbour(&NextRawLine));
const Prop numberedLine("line", "lines", Numbered(&NumberedLine), DependsOnlyOnParameters);
const Prop numberedRawline("rawline", "rawlines", Numbered(&NumberedRawLine),
                           DependsOnlyOnParameters);

// One line_iterator carries the whole iteration: Start opens the file, Finished tells whether an
// unread line remains, and Next hands out one line and moves on.
const Lines lines("line", "lines", &line_iterator::Start, &line_iterator::Finished,
                  &line_iterator::Next, DependsOnlyOnParameters);
// Only the start member differs from "lines". Leniency is fixed when the file is opened, so
// Finished and Next are shared by both forms.
const Lines rawlines("rawline", "rawlines", &line_iterator::UncheckedStart,
                     &line_iterator::Finished, &line_iterator::Next, DependsOnlyOnParameters);
// The start member ignores the pattern; NextStartingWith applies it and skips lines that do not
// match. FinishedMatching knows only about unread lines, so the end may show first as
// NoSuchObject: after "beta two" matches "b", a last line "ALPHA three" is still unread, and the
// next call runs off the end.
const MatchingLines linesStartingWith("line starting with", "lines starting with",
                                      &line_iterator::StartMatching,
                                      &line_iterator::FinishedMatching,
                                      &line_iterator::NextStartingWith, DependsOnlyOnParameters);
const MatchingLines rawlinesStartingWith("rawline starting with", "rawlines starting with",
                                         &line_iterator::UncheckedStartMatching,
                                         &line_iterator::FinishedMatching,
                                         &line_iterator::NextStartingWith, DependsOnlyOnParameters);
// Differs from "line starting with" only in its next member, so opening and end handling are the
// same for both.
const MatchingLines linesContaining("line containing", "lines containing",
                                    &line_iterator::StartMatching, &line_iterator::FinishedMatching,
                                    &line_iterator::NextContaining, DependsOnlyOnParameters);
const MatchingLines rawlinesContaining("rawline containing", "rawlines containing",
                                       &line_iterator::UncheckedStartMatching,
                                       &line_iterator::FinishedMatching,
                                       &line_iterator::NextContaining, DependsOnlyOnParameters);

// A separate getter from "line", so that the locked choice reaches MakeNumberedLine as a flag of
// its own.
const Prop numberedLockedLine("locked line", "locked lines", Numbered(&NumberedLockedLine),
                              DependsOnlyOnParameters);
const Prop numberedLockedRawLine("locked rawline", "locked rawlines",
                                 Numbered(&NumberedLockedRawLine), DependsOnlyOnParameters);
// StartLocked passes locked as true to Starter; from then on the iteration runs through the same
// Finished and Next as "lines".
const Lines lockedLines("locked line", "locked lines", &line_iterator::StartLocked,
                        &line_iterator::Finished, &line_iterator::Next, DependsOnlyOnParameters);
const Lines lockedRawLines("locked rawline", "locked rawlines",
                           &line_iterator::UncheckedStartLocked, &line_iterator::Finished,
                           &line_iterator::Next, DependsOnlyOnParameters);
const MatchingLines
    lockedLinesStartingWith("locked line starting with", "locked lines starting with",
                            &line_iterator::StartLockedMatching, &line_iterator::FinishedMatching,
                            &line_iterator::NextStartingWith, DependsOnlyOnParameters);
const MatchingLines lockedRawLinesStartingWith("locked rawline starting with",
                                               "locked rawlines starting with",
                                               &line_iterator::UncheckedStartLockedMatching,
                                               &line_iterator::FinishedMatching,
                                               &line_iterator::NextStartingWith,
                                               DependsOnlyOnParameters);
const MatchingLines lockedLinesContaining("locked line containing", "locked lines containing",
                                          &line_iterator::StartLockedMatching,
                                          &line_iterator::FinishedMatching,
                                          &line_iterator::NextContaining, DependsOnlyOnParameters);
// The last of eight matching forms, made from four start members (strict or lenient, unlocked or
// locked) and two next members. A new start or next member needs an entry for each partner it is
// to be combined with.
const MatchingLines lockedRawLinesContaining("locked rawline containing",
                                             "locked rawlines containing",
                                             &line_iterator::UncheckedStartLockedMatching,
                                             &line_iterator::FinishedMatching,
                                             &line_iterator::NextContaining,
                                             DependsOnlyOnParameters);

} // namespace
