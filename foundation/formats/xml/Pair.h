// Pair<A, B>: two values kept together, such as the name and value of an XML attribute. A plain
// aggregate: `first` and `second` are the values, copied and compared as their types allow.
#pragma once

template <class A, class B>
struct Pair {
    A first;
    B second;
};
