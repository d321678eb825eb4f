#include "driver/ThreadedSink.h"

#include <system_error>
#include <utility>

namespace qv {

namespace {

// A batch goes to the thread at this many expressions or bytes of text, whichever comes first:
// handing over then costs nothing next to writing, and a batch is soon written. An expression
// with as much text on its own is written by the reader, once the thread has written all
// before it, so that a script's long texts are held one at a time, as without the thread.
constexpr std::size_t kBatchExpressions = 256;
constexpr std::size_t kBatchBytes = 1024 * 1024;
// Batches that may wait for the thread before the reader waits for room.
constexpr std::size_t kWaitingBatches = 2;
// Written expressions kept to be filled again: a batch's worth, each with little room, so that
// the spares do not keep the room of a script's longer texts.
constexpr std::size_t kMostSpares = 2 * kBatchExpressions;
constexpr std::size_t kLargestSpare = 4 * 1024;

std::size_t textBytes(const Expression& expression) {
    return expression.searchText.size() + expression.replaceText.size() +
           expression.comment.length() * sizeof(wchar_t);
}

// Asks for the expression and the start of its texts ahead of their use: they were last used on
// the other core, and a script of short texts would otherwise wait for each, one at a time.
template <int kForWriting> void prefetch(const Expression& expression) {
    __builtin_prefetch(&expression, kForWriting);
    static_assert(sizeof(Expression) > 64, "an expression takes two cache lines");
    __builtin_prefetch(reinterpret_cast<const char*>(&expression) + 64, kForWriting);
    __builtin_prefetch(expression.searchText.data(), kForWriting);
    __builtin_prefetch(expression.replaceText.data(), kForWriting);
}

// How many expressions ahead they are asked for.
constexpr std::size_t kAhead = 4;

bool hasSecondCore() {
    static const bool second = std::thread::hardware_concurrency() >= 2;
    return second;
}

} // namespace

ThreadedSink::ThreadedSink(ScriptSink& sink, std::size_t threadFrom)
    : sink_(sink), threadFrom_(threadFrom) {}

ThreadedSink::~ThreadedSink() {
    stop();
}

void ThreadedSink::takeOptions(const ScriptOptions* options) {
    sink_.takeOptions(options);
}

void ThreadedSink::takeExpression(std::unique_ptr<Expression>& expression) {
    const std::size_t bytes = textBytes(*expression);
    if (!started_) {
        textSeen_ += bytes;
        if (direct_ || textSeen_ < threadFrom_ || !start()) {
            sink_.takeExpression(expression);
            return;
        }
    }
    if (bytes >= kBatchBytes) {
        waitUntilWritten();
        sink_.takeExpression(expression);
        return;
    }
    filling_.push_back(std::move(expression));
    fillingBytes_ += bytes;
    if (filling_.size() >= kBatchExpressions || fillingBytes_ >= kBatchBytes) {
        handOver();
    }
    if (!spares_.empty()) {
        expression = std::move(spares_.back());
        spares_.pop_back();
        if (spares_.size() >= kAhead) {
            prefetch<1>(*spares_[spares_.size() - kAhead]);
        }
    }
}

void ThreadedSink::finish() {
    if (!started_) {
        return;
    }
    if (!filling_.empty()) {
        handOver();
    }
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_one();
    thread_.join();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

bool ThreadedSink::start() {
    if (!hasSecondCore()) {
        direct_ = true;
        return false;
    }
    try {
        thread_ = std::thread(&ThreadedSink::run, this);
    } catch (const std::system_error&) {
        direct_ = true;
        return false;
    }
    started_ = true;
    return true;
}

// Waits for room, gives the filled batch to the thread and takes the expressions it has written
// to fill again. What the thread threw ends the reading.
void ThreadedSink::handOver() {
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kWaitingBatches || failure_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        waiting_.push_back(std::exchange(filling_, Batch()));
        for (std::unique_ptr<Expression>& written : written_) {
            if (spares_.size() < kMostSpares) {
                spares_.push_back(std::move(written));
            }
        }
        written_.clear();
    }
    fillingBytes_ = 0;
    work_.notify_one();
}

void ThreadedSink::waitUntilWritten() {
    if (!filling_.empty()) {
        handOver();
    }
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return (waiting_.empty() && !writing_) || failure_; });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void ThreadedSink::run() {
    Batch batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            for (std::unique_ptr<Expression>& written : batch) {
                if (written) {
                    written_.push_back(std::move(written));
                }
            }
            batch.clear();
            writing_ = false;
            room_.notify_one();
            work_.wait(lock, [this] { return stopping_ || ending_ || !waiting_.empty(); });
            if (stopping_ || waiting_.empty()) {
                return;
            }
            batch = std::move(waiting_.front());
            waiting_.pop_front();
            writing_ = true;
        }
        room_.notify_one();
        try {
            write(batch);
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            room_.notify_one();
            return;
        }
    }
}

void ThreadedSink::write(Batch& batch) {
    for (std::size_t n = 0; n < batch.size(); ++n) {
        if (n + kAhead < batch.size()) {
            prefetch<0>(*batch[n + kAhead]);
        }
        std::unique_ptr<Expression>& expression = batch[n];
        sink_.takeExpression(expression);
        if (expression && expression->searchText.capacity() + expression->replaceText.capacity() >
                              kLargestSpare) {
            expression.reset();
        }
    }
}

void ThreadedSink::stop() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        thread_.join();
    }
}

} // namespace qv
