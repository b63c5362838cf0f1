// Callable<F>: an object called like a function of type F, through a virtual operator().
#pragma once

template <class F>
class Callable;

template <class R, class... Args>
class Callable<R (*)(Args...)> {
public:
    virtual ~Callable() = default;
    virtual R operator()(Args... args) = 0;
};
