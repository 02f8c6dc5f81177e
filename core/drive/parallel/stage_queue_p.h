#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qxgpx {

// The items waiting for one stage of a pipeline, each numbered in the log's order
// (`Item::number`), with a lock and a condition of their own: a stage waits for an item, or
// for the one numbered next, and a closed queue gives no more. Bounded by the items that
// exist, which the pipeline keeps few.
template <typename Item>
class StageQueue {
  public:
    void push(Item* item) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            items_.push_back(item);
        }
        ready_.notify_one();
    }

    // Takes any item, waiting for one; null once closed.
    Item* pop() {
        std::unique_lock<std::mutex> held(lock_);
        ready_.wait(held, [this] { return closed_ || !items_.empty(); });
        if (closed_) return nullptr;
        Item* const item = items_.front();
        items_.erase(items_.begin());
        return item;
    }

    // Takes the item numbered `number`, waiting for it when `wait`; null when it is not there
    // or the queue is closed.
    Item* popNumbered(std::uint64_t number, bool wait) {
        std::unique_lock<std::mutex> held(lock_);
        auto found = items_.end();
        auto there = [&] {
            found = std::find_if(items_.begin(), items_.end(),
                                 [number](const Item* item) { return item->number == number; });
            return closed_ || found != items_.end();
        };
        if (wait) {
            ready_.wait(held, there);
        } else {
            there();
        }
        if (closed_ || found == items_.end()) return nullptr;
        Item* const item = *found;
        items_.erase(found);
        return item;
    }

    // Takes any item there is, without waiting; null when none.
    Item* tryPop() {
        const std::lock_guard<std::mutex> held(lock_);
        if (closed_ || items_.empty()) return nullptr;
        Item* const item = items_.front();
        items_.erase(items_.begin());
        return item;
    }

    // Gives no more items, and wakes whoever waits.
    void close() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            closed_ = true;
        }
        ready_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Item*> items_;
    bool closed_ = false;
};

}  // namespace qxgpx
