#include "driver/ThreadedSink.h"

#include <system_error>

namespace qv {

namespace {

// A batch's room for texts, made at once: the texts of a batch come to less than twice
// kBatchBytes, so it never grows, nor doubles past that.
constexpr std::size_t kBatchTextRoom = 2 * ThreadedSink::kBatchBytes;
// Batches that may wait for the thread before the reader waits for room, and written batches
// kept to be filled again: with the one filled and the one written, six at most.
constexpr std::size_t kWaitingBatches = 3;
constexpr std::size_t kKeptBatches = 1;

std::size_t textBytes(const Expression& expression) {
    return expression.searchText.size() + expression.replaceText.size() +
           expression.comment.length() * sizeof(wchar_t);
}

bool hasSecondCore() {
    static const bool second = std::thread::hardware_concurrency() >= 2;
    return second;
}

} // namespace

void ThreadedSink::Batch::clear() {
    sizes.clear();
    settings.clear();
    texts.clear();
    bytes = 0;
}

ThreadedSink::ThreadedSink(ScriptSink& sink, std::size_t threadFrom, ThreadCores cores)
    : sink_(sink), threadFrom_(threadFrom), cores_(cores), threadSink_(sink) {}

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
    const Expression& taken = *expression;
    // Expressions in a row mostly share their settings; a batch begins with its own.
    const bool newSettings =
        filling_.settings.empty() || filling_.settings.back() != taken.settings();
    if (newSettings) {
        filling_.settings.emplace_back(taken.settings());
    }
    filling_.sizes.push_back({taken.searchText.size(), taken.replaceText.size(), newSettings});
    filling_.texts.append(taken.searchText).append(taken.replaceText);
    // Comments count too: they travel in the settings.
    filling_.bytes += bytes;
    if (filling_.size() >= kBatchExpressions || filling_.bytes >= kBatchBytes) {
        handOver();
    }
}

void ThreadedSink::startOver() {
    stop();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    waiting_.clear();
    stopping_ = false;
    started_ = false;
    direct_ = false;
    textSeen_ = 0;
    filling_.clear();
    sink_.startOver();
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
    if (cores_ == ThreadCores::SecondNeeded && !hasSecondCore()) {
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
    filling_.texts.reserve(kBatchTextRoom);
    return true;
}

// Waits for room, gives the filled batch to the thread and takes one it has written to fill
// again. What the thread threw ends the reading.
void ThreadedSink::handOver() {
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kWaitingBatches || failure_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        waiting_.push_back(std::move(filling_));
        if (written_.empty()) {
            filling_ = Batch();
        } else {
            filling_ = std::move(written_.back());
            written_.pop_back();
        }
    }
    filling_.texts.reserve(kBatchTextRoom);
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
    // The thread's own expression, filled from each copy in turn.
    std::unique_ptr<Expression> expression;
    Batch batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (writing_ && written_.size() < kKeptBatches) {
                batch.clear();
                written_.push_back(std::move(batch));
            }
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
            write(batch, expression);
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

void ThreadedSink::write(const Batch& batch, std::unique_ptr<Expression>& expression) const {
    std::size_t at = 0;
    std::size_t settings = 0;
    for (const Batch::Sizes& sizes : batch.sizes) {
        // A sink that kept the last one leaves none to fill.
        if (!expression) {
            expression = std::make_unique<Expression>();
            expression->settings() = batch.settings[settings == 0 ? 0 : settings - 1];
        }
        if (sizes.newSettings) {
            expression->settings() = batch.settings[settings++];
        }
        expression->searchText.assign(batch.texts, at, sizes.search);
        at += sizes.search;
        expression->replaceText.assign(batch.texts, at, sizes.replace);
        at += sizes.replace;
        threadSink_.takeExpression(expression);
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
