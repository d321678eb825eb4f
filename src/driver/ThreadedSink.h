#pragma once

#include "model/ScriptSink.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// Hands a script's expressions to `sink` on a thread of its own once the script has proved
// long, so that the document is written on one core while the script is read on another.
// Before that, on a machine with one core, and when no thread can be made, each goes on at
// once, as the reader gives it. The thread takes them in batches, in the order read; few
// batches wait, so the expressions in flight take a few megabytes beside the longest text.
class ThreadedSink final : public ScriptSink {
public:
    // The thread starts once the expressions' texts have come to `threadFrom` bytes (0: at the
    // first expression).
    ThreadedSink(ScriptSink& sink, std::size_t threadFrom);
    ThreadedSink(const ThreadedSink&) = delete;
    ThreadedSink& operator=(const ThreadedSink&) = delete;
    // Without finish(), what still waits is dropped: the reading failed.
    ~ThreadedSink() override;

    // Handed on at once: the options come before the first expression, so before the thread.
    void takeOptions(const ScriptOptions* options) override;
    void takeExpression(std::unique_ptr<Expression>& expression) override;
    // Returns once `sink` has taken every expression; throws what it threw.
    void finish();
    // Whether the expressions went to `sink` on the thread.
    bool threaded() const { return started_; }

private:
    using Batch = std::vector<std::unique_ptr<Expression>>;

    bool start();
    void handOver();
    void waitUntilWritten();
    void run();
    void write(Batch& batch);
    void stop();

    ScriptSink& sink_;
    std::size_t threadFrom_;
    std::size_t textSeen_ = 0;
    bool started_ = false;
    bool direct_ = false;
    // The reader's side: the batch being filled, and written expressions to fill again.
    Batch filling_;
    std::size_t fillingBytes_ = 0;
    Batch spares_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Batch> waiting_;
    Batch written_;
    bool writing_ = false;
    bool ending_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace qv
