// Items of a list prepared one ahead: while the caller works on item i, item i + 1
// is prepared on a thread of its own, so computing the next preset's tables keeps
// one core busy while the other writes the current one's files.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

namespace sorvane {

template <class Item>
class LookAhead {
public:
    using Prepare = std::function<Item(std::size_t index)>;

    // Without ahead, each item is prepared when taken: for items that cost little
    // to prepare, handing them between threads costs more than it saves.
    LookAhead(std::size_t count, bool ahead, Prepare prepare)
        : count_(count), ahead_(ahead), prepare_(std::move(prepare)) {}
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;
    // Waits for the item being prepared, if any: it uses what the caller lent.
    ~LookAhead() = default;

    // Item index, taken in order 0, 1, 2…; rethrows what preparing it threw, at the
    // point where the caller would have prepared it itself.
    Item take(std::size_t index) {
        std::future<Item> current =
            next_.valid() ? std::move(next_) : std::async(std::launch::deferred, prepare_, index);
        if (ahead_ && index + 1 < count_) {
            next_ = start(index + 1);
        }
        return current.get();
    }

private:
    std::future<Item> start(std::size_t index) {
        try {
            return std::async(std::launch::async, prepare_, index);
        } catch (const std::system_error&) {
            // No thread to spare: the item is prepared when it is taken.
            return std::async(std::launch::deferred, prepare_, index);
        }
    }

    std::size_t count_;
    bool ahead_;
    Prepare prepare_;
    std::future<Item> next_;
};

}  // namespace sorvane
