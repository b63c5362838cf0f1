// Sequence<L, N> and SequenceLoop<L, N>: the loop registry of an intrusive list and the loops
// (iterators) that register with it. A list tells its Sequence base before it adds or removes a
// node, and the registered loops adjust, so that a loop stays valid while nodes are added and
// removed under it, its own current node included.
//
// L is the list class (it derives from Sequence<L, N> and offers First()); N is its node class
// (it offers Next() and Previous()).
#pragma once

// Position tags of List::Add.
struct BeforeStart {};
struct AfterEnd {};
struct Before {};
struct After {};

template <class L, class N>
class SequenceLoop;

template <class L, class N>
class Sequence {
public:
    using Loop = SequenceLoop<L, N>;

    Sequence() = default;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

protected:
    ~Sequence() { ForgetLoops(); }

    // `node` is about to go directly after `neighbour` (null: at the start). A loop standing
    // just after `neighbour` without a current node now stands after `node` and will not visit
    // it.
    void WillAdd(N& node, After, const N* neighbour) {
        for (Loop* loop = loops; loop; loop = loop->nextLoop)
            if (loop->IsBetweenNodes() && loop->pendingPrevious == neighbour)
                loop->pendingPrevious = &node;
    }
    // `node` is about to go directly before `neighbour` (null: at the end). A loop standing just
    // before `neighbour` without a current node will visit `node` next.
    void WillAdd(N& node, Before, const N* neighbour) {
        for (Loop* loop = loops; loop; loop = loop->nextLoop)
            if (loop->IsBetweenNodes() && loop->pendingNext == neighbour) loop->pendingNext = &node;
    }
    // `node`, still linked, is about to be removed.
    void WillRemove(N& node) {
        for (Loop* loop = loops; loop; loop = loop->nextLoop) {
            if (loop->current == &node) {
                loop->current = nullptr;
                loop->pendingNext = node.Next();
                loop->pendingPrevious = node.Previous();
            } else if (loop->pendingNext == &node) {
                loop->pendingNext = node.Next();
            } else if (loop->pendingPrevious == &node) {
                loop->pendingPrevious = node.Previous();
            }
        }
    }
    void Unregister(Loop& loop) {
        for (Loop** link = &loops; *link; link = &(*link)->nextLoop) {
            if (*link == &loop) {
                *link = loop.nextLoop;
                loop.nextLoop = nullptr;
                return;
            }
        }
    }
    // Detaches every loop still registered: each ends finished and no longer refers to the list.
    void ForgetLoops() {
        while (Loop* loop = loops) {
            loops = loop->nextLoop;
            loop->Detach();
        }
    }

private:
    friend Loop;

    Loop* loops = nullptr;
};

template <class L, class N>
class SequenceLoop {
public:
    // Stands on the first node of `list`; finished at once when the list is empty. The loop must
    // be destroyed before the list.
    explicit SequenceLoop(L& list) : current(list.First()), list(&list), finished(!current) {
        Sequence<L, N>& sequence = list;
        nextLoop = sequence.loops;
        sequence.loops = this;
    }
    ~SequenceLoop() {
        if (list) static_cast<Sequence<L, N>&>(*list).Unregister(*this);
    }
    SequenceLoop(const SequenceLoop&) = delete;
    SequenceLoop& operator=(const SequenceLoop&) = delete;

    // Moves to the node after the loop's position: the current node's successor or, when the
    // current node was removed, the node that followed it.
    SequenceLoop& operator++() {
        if (current) {
            current = current->Next();
        } else {
            current = pendingNext;
            pendingNext = pendingPrevious = nullptr;
        }
        finished = !current;
        return *this;
    }

    // The node the loop stands on; null when it was removed or the loop has finished.
    N* Current() const { return current; }
    bool Finished() const { return finished; }
    // The neighbours of the loop's position.
    N* Previous() const { return current ? current->Previous() : pendingPrevious; }
    N* Next() const { return current ? current->Next() : pendingNext; }
    // The list the loop walks; null once that list has been destroyed.
    L* Owner() const { return list; }

private:
    friend class Sequence<L, N>;

    bool IsBetweenNodes() const { return !finished && !current; }
    void Detach() {
        current = pendingNext = pendingPrevious = nullptr;
        list = nullptr;
        nextLoop = nullptr;
        finished = true;
    }

    N* current;
    N* pendingNext = nullptr;
    N* pendingPrevious = nullptr;
    L* list;
    SequenceLoop* nextLoop = nullptr;
    bool finished;
};
