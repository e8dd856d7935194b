/*
 * Keeps scheduled tasks in a map by token and runs them on the caller's thread, inside advance().
 * The clock stands still between those calls, so a deadline counts from wherever the last advance
 * left it.
 */
#pragma once

#include "model/analysis/DelayedTaskRunner.h"

#include <map>

// A runner whose clock only the test moves: advance() runs what has fallen due, in order.
class ManualTaskRunner final : public DelayedTaskRunner {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        const Token token = next_++;
        pending_.emplace(token, Pending{now_ + delay, std::move(task)});
        return token;
    }

    void cancel(Token token) override { pending_.erase(token); }

    void advance(std::chrono::milliseconds step)
    {
        const auto end = now_ + step;
        // Searches afresh each round, since a task may schedule or cancel others: one that runs at
        // 10 ms and schedules a 5 ms delay sees that run too in an advance to 20.
        for (;;) {
            auto due = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->second.deadline <= end
                    && (due == pending_.end() || it->second.deadline < due->second.deadline))
                    due = it;
            }
            if (due == pending_.end())
                break;
            now_ = due->second.deadline;
            auto task = std::move(due->second.task);
            // Erased before it runs, so the task may change the map freely.
            pending_.erase(due);
            ++ran_;
            task();
        }
        now_ = end;
    }

    size_t pendingCount() const { return pending_.size(); }
    int ranCount() const { return ran_; }

private:
    struct Pending {
        std::chrono::milliseconds deadline;
        std::function<void()> task;
    };
    std::map<Token, Pending> pending_;
    std::chrono::milliseconds now_{0};
    Token next_ = 1;
    int ran_ = 0;
};
