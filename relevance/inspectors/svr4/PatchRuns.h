// Runs of a sorted list of patch ids: the ids of one base that stand next to each other. The base
// of an id is its text before its first "-" (the whole id when it has none), its revision the
// text after that "-". A run begins at any id; the ids after it belong to it as long as they begin
// with its base followed by "-".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The length of the base of `id`: the position of its first "-", or its length.
std::size_t BaseLength(std::string_view id);

// Whether `id` begins with the first `baseLength` bytes of `base`, followed by "-".
bool ExtendsBase(std::string_view id, std::string_view base, std::size_t baseLength);

// The run that begins at ids[start] (start must be below the size).
std::span<const std::string_view> RunAt(std::span<const std::string_view> ids, std::size_t start);

// The run of the ids that begin with the base of `text` followed by "-": from the first such id
// up to the first id after it that does not. When `text` holds a "-", one id of the run must
// equal it. None when there is no such run.
std::optional<std::span<const std::string_view>> FindRun(std::span<const std::string_view> ids,
                                                         std::string_view text);

// The position of the revisions in the ids of a run beginning with `first`: after the base and
// its "-". None when `first` has no "-" or begins with one.
std::optional<std::size_t> RevisionPosition(std::string_view first);
