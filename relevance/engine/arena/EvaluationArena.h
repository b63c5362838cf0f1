// EvaluationArena: the arena of one relevance expression. Its first 15,360 bytes live inside the
// expression; nodes, phrases, values and inspector memory all come from it and are given back
// in bulk, to a mark after each evaluation and completely on reset.
#pragma once

#include "foundation/core/stacks/StackAllocator.h"

#include <cstddef>

inline constexpr std::size_t evaluationArenaSize = 15360;

using EvaluationArena = StackAllocator<evaluationArenaSize>;
