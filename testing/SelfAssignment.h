// AssignToItself(object): `object = object` through a reference, as code that assigns an object
// to itself without naming it twice does. The tests of assignment operators use it for the case
// of self-assignment.
#pragma once

namespace Testing {

template <class T>
void AssignToItself(T& object) {
    T& same = object;
    object = same;
}

} // namespace Testing
