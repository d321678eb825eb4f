#pragma once

#include "model/ScriptSink.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// Whether the thread of a ThreadedSink waits for a second core, as a run's does; tests start it
// on any machine, so that what they check of it is checked wherever they run.
enum class ThreadCores { SecondNeeded, AnyNumber };

// Hands a script's expressions to `sink` on a thread of its own once the script has proved
// long, so that the document is written on one core while the script is read on another.
// Before that, on a machine with one core, and when no thread can be made, each goes on at
// once, as the reader gives it. The thread takes copies of them in batches, in the order read;
// few batches wait, each closed at a megabyte of text, so the expressions on their way take at
// most about twenty megabytes beside the longest text.
class ThreadedSink final : public ScriptSink {
public:
    // A batch goes to the thread at this many expressions or bytes of text, whichever comes
    // first: handing over then costs nothing next to writing, and a batch is soon written. An
    // expression with as much text on its own is written by the reader, once the thread has
    // written all before it, so that a script's long texts are held once, as without the thread.
    static constexpr std::size_t kBatchExpressions = 8192;
    static constexpr std::size_t kBatchBytes = 1024 * 1024;

    // The thread starts once the expressions' texts have come to `threadFrom` bytes (0: at the
    // first expression).
    ThreadedSink(ScriptSink& sink, std::size_t threadFrom,
                 ThreadCores cores = ThreadCores::SecondNeeded);
    ThreadedSink(const ThreadedSink&) = delete;
    ThreadedSink& operator=(const ThreadedSink&) = delete;
    // Without finish(), what still waits is dropped: the reading failed.
    ~ThreadedSink() override;

    // Handed on at once: the options come before the first expression, so before the thread.
    void takeOptions(const ScriptOptions* options) override;
    // The expression is copied, not kept: the reader fills the same one again, on its own core.
    void takeExpression(std::unique_ptr<Expression>& expression) override;
    // Drops the expressions still on their way, once the thread has ended, and has `sink` start
    // over on this thread; throws what the thread threw. The thread starts again as at first.
    void startOver() override;
    // Returns once `sink` has taken every expression; throws what it threw.
    void finish();

private:
    // The values of Expression::settings(), everything but the texts.
    template <class Tie> struct ValuesOf;
    template <class... Fields> struct ValuesOf<std::tuple<Fields&...>> {
        using type = std::tuple<std::remove_const_t<Fields>...>;
    };
    using Settings =
        typename ValuesOf<decltype(std::declval<const Expression&>().settings())>::type;

    // Copies of expressions: their texts one after the other, and their settings where they
    // change, in buffers that are filled again, so that the two cores pass each other a few
    // large pieces of memory read in order rather than many small ones.
    struct Batch {
        // For each expression, the sizes of its texts and whether it brings new settings.
        struct Sizes {
            std::size_t search;
            std::size_t replace;
            bool newSettings;
        };
        std::vector<Sizes> sizes;
        std::vector<Settings> settings;
        std::string texts;
        // The bytes of the texts and comments, which close the batch at kBatchBytes.
        std::size_t bytes = 0;

        std::size_t size() const { return sizes.size(); }
        bool empty() const { return sizes.empty(); }
        void clear();
    };

    bool start();
    void handOver();
    void waitUntilWritten();
    void run();
    void write(const Batch& batch, std::unique_ptr<Expression>& expression) const;
    void stop();

    // The reader's side.
    ScriptSink& sink_;
    std::size_t threadFrom_;
    ThreadCores cores_;
    std::size_t textSeen_ = 0;
    bool started_ = false;
    bool direct_ = false;
    Batch filling_;

    // Shared, under the mutex, on cache lines of their own; the thread's own copy of `sink_`
    // first.
    alignas(64) ScriptSink& threadSink_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Batch> waiting_;
    std::vector<Batch> written_;
    bool writing_ = false;
    bool ending_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace qv
