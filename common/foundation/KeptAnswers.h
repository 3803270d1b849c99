// The answers of the last few inputs of a pure step, each kept with the exact input it was
// made of: a repeated input answers from memory with what the step itself would give. Kept
// answers are never stale, since the input is compared whole; the oldest goes first. Safe for
// several threads.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

template <typename Input, typename Answer, size_t Entries = 4>
class KeptAnswers {
  public:
    // The answer kept for the input that same(input) finds, copied into answer; false when
    // none is kept or the copy cannot be made.
    template <typename Same>
    bool recall(Same same, Answer& answer) const {
        try {
            std::lock_guard<std::mutex> guard(lock_);
            for (const Entry& entry : entries_) {
                if (same(entry.input)) {
                    answer = entry.answer;
                    return true;
                }
            }
        } catch (const std::bad_alloc&) {
        }
        return false;
    }

    // Keeps the answer of the input made of inputArgs; when memory runs out nothing is kept
    // and the next caller asks the step again.
    template <typename... InputArgs>
    void keep(Answer answer, InputArgs&&... inputArgs) noexcept {
        try {
            Entry entry{Input(std::forward<InputArgs>(inputArgs)...), std::move(answer)};
            std::lock_guard<std::mutex> guard(lock_);
            entries_.push_front(std::move(entry));
            if (entries_.size() > Entries)
                entries_.pop_back();
        } catch (const std::bad_alloc&) {
        }
    }

  private:
    struct Entry {
        Input input;
        Answer answer;
    };
    mutable std::mutex lock_;
    std::deque<Entry> entries_;
};
