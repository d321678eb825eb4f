// The sink that writes a long script's document on a thread of its own: every expression
// arrives, once and in the order read, whatever the batch sizes; what the writing throws reaches
// the reader; a reading that fails ends the thread.
#include "driver/ThreadedSink.h"

#include "support/ScriptFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv::test {
namespace {

// Notes the search text of each expression and, first, whether options came; and for each,
// whether it came on another thread than the one that made the sink.
class RecordingSink : public ScriptSink {
public:
    void takeOptions(const ScriptOptions* options) override {
        note(options != nullptr ? "options" : "no options");
    }
    void takeExpression(std::unique_ptr<Expression>& expression) override {
        if (texts.size() == failAt) {
            throw std::bad_alloc();
        }
        note(expression->searchText);
    }
    void startOver() override { note("start over"); }

    bool anyOnAnotherThread() const {
        return std::find(onAnotherThread.begin(), onAnotherThread.end(), true) !=
               onAnotherThread.end();
    }

    std::vector<std::string> texts;
    std::vector<bool> onAnotherThread;
    std::size_t failAt = SIZE_MAX;

private:
    void note(std::string text) {
        texts.push_back(std::move(text));
        onAnotherThread.push_back(std::this_thread::get_id() != maker_);
    }

    std::thread::id maker_ = std::this_thread::get_id();
};

constexpr std::size_t kMiB = 1024 * 1024;

// Feeds the expressions numbered from `first` to before `last` as the reader does, reusing what
// the sink leaves; their search texts are the numbers, padded to `size` bytes, and with
// `longEvery`, every so many to 1 MiB. Returns the texts.
std::vector<std::string> feed(ThreadedSink& sink, std::size_t first, std::size_t last,
                              std::size_t size = 0, std::size_t longEvery = 0) {
    std::vector<std::string> fed;
    std::unique_ptr<Expression> spare;
    for (std::size_t n = first; n < last; ++n) {
        std::unique_ptr<Expression> open = reuseExpression(spare);
        open->searchText = std::to_string(n);
        const std::size_t padded = longEvery != 0 && n % longEvery == 0 ? kMiB : size;
        open->searchText.resize(std::max(padded, open->searchText.size()), '.');
        fed.push_back(open->searchText);
        sink.takeExpression(open);
        spare = std::move(open);
    }
    return fed;
}

// A script as the reader gives it: no options, then `count` expressions.
std::vector<std::string> feedScript(ThreadedSink& sink, std::size_t count, std::size_t size = 0,
                                    std::size_t longEvery = 0) {
    sink.takeOptions(nullptr);
    std::vector<std::string> fed = feed(sink, 0, count, size, longEvery);
    fed.insert(fed.begin(), "no options");
    return fed;
}

// Where two lists of texts part, without printing texts of a megabyte: empty when they do not.
std::string firstDifference(const std::vector<std::string>& given,
                            const std::vector<std::string>& fed) {
    for (std::size_t n = 0; n < std::min(given.size(), fed.size()); ++n) {
        if (given[n] != fed[n]) {
            return "text " + std::to_string(n) + " differs";
        }
    }
    return given.size() == fed.size()
               ? ""
               : std::to_string(given.size()) + " texts instead of " + std::to_string(fed.size());
}

// The thread is started on any machine, one of a single core too.
constexpr ThreadCores kAnyCores = ThreadCores::AnyNumber;
constexpr std::size_t kBatch = ThreadedSink::kBatchExpressions;

TEST(ThreadedSink, EveryExpressionArrivesInOrderAroundTheBatchSizes) {
    // Batches close at kBatch expressions or at 1 MiB of text; an expression of 1 MiB is written
    // on its own once all before it are.
    struct Case {
        std::size_t count;
        std::size_t size;
        std::size_t longEvery;
    };
    const Case cases[] = {{0, 0, 0},          {1, 0, 0},           {kBatch - 1, 0, 0},
                          {kBatch, 0, 0},     {kBatch + 1, 0, 0},  {2 * kBatch + 1, 0, 0},
                          {5 * kBatch, 0, 0}, {3, kMiB - 1, 0},    {3, kMiB, 0},
                          {3, kMiB + 1, 0},   {40, 100 * 1024, 0}, {1000, 0, 300},
                          {1000, 10, 1},      {20, 600 * 1024, 3}};
    for (const Case& each : cases) {
        RecordingSink recording;
        ThreadedSink sink(recording, 0, kAnyCores);
        const std::vector<std::string> fed =
            feedScript(sink, each.count, each.size, each.longEvery);
        sink.finish();
        EXPECT_EQ(firstDifference(recording.texts, fed), "")
            << each.count << " expressions of " << each.size << ", long every " << each.longEvery;
        // Short texts all go over the thread; one of about a batch's bytes is written by the
        // reader, once the thread has written all before it.
        if (each.size < kMiB / 2 && each.longEvery == 0) {
            EXPECT_EQ(std::count(recording.onAnotherThread.begin(), recording.onAnotherThread.end(),
                                 true),
                      static_cast<std::ptrdiff_t>(each.count))
                << each.count;
        }
    }
}

// A reading that starts over: what the thread has written comes before the sink's start over,
// in order, what still waited for it is dropped, and the second script follows whole.
TEST(ThreadedSink, StartingOverDropsWhatWaitsAndHandsOnTheNewScript) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{5}, std::size_t{40000}}) {
        RecordingSink recording;
        ThreadedSink sink(recording, 0);
        const std::vector<std::string> first = feedScript(sink, count, 64);
        sink.startOver();
        std::vector<std::string> second = feedScript(sink, 30000, 16);
        sink.finish();
        const auto startedOver =
            std::find(recording.texts.begin(), recording.texts.end(), "start over");
        ASSERT_NE(startedOver, recording.texts.end()) << count;
        const auto before = static_cast<std::size_t>(startedOver - recording.texts.begin());
        ASSERT_LE(before, first.size());
        EXPECT_EQ(firstDifference({recording.texts.begin(), startedOver},
                                  {first.begin(), first.begin() + static_cast<long>(before)}),
                  "");
        EXPECT_EQ(firstDifference({startedOver + 1, recording.texts.end()}, second), "") << count;
    }
}

// The settings of expression `n`: the same for runs of three, every field changing.
void setSettings(Expression& expression, int n) {
    const int run = n / 3;
    expression.caseSensitive = run % 2 == 0;
    expression.wholeWord = run % 3 == 0;
    expression.regularExpression = run % 5 == 0;
    expression.ignoreWhitespace = run % 7 == 0;
    expression.htmlMode = run % 11 == 0;
    expression.ignored = run % 13 == 0;
    expression.operation = run % 3;
    expression.repeatCount = run % 4 + 1;
    expression.comment = run % 17 == 0 ? wxString::Format("comment %d", run) : wxString();
}

TEST(ThreadedSink, EveryFieldComesThroughToASinkThatKeepsTheExpressions) {
    ExpressionList kept;
    ExpressionListSink keeping(kept);
    ThreadedSink sink(keeping, 0, kAnyCores);
    constexpr int kCount = 20000;
    std::unique_ptr<Expression> spare;
    for (int n = 0; n < kCount; ++n) {
        std::unique_ptr<Expression> open = reuseExpression(spare);
        setSettings(*open, n);
        open->searchText = "s" + std::to_string(n);
        open->replaceText = n % 4 == 0 ? "" : "r" + std::to_string(n);
        sink.takeExpression(open);
        spare = std::move(open);
    }
    sink.finish();
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kCount));
    for (int n = 0; n < kCount; ++n) {
        Expression expected;
        setSettings(expected, n);
        const Expression& given = *kept[static_cast<std::size_t>(n)];
        EXPECT_TRUE(given.settings() == std::as_const(expected).settings()) << n;
        EXPECT_EQ(given.searchText, "s" + std::to_string(n));
        EXPECT_EQ(given.replaceText, n % 4 == 0 ? "" : "r" + std::to_string(n));
    }
}

// Comments travel with the settings and count towards a batch's megabyte: 200 expressions with
// comments of 64 Ki characters fill a batch every few expressions.
TEST(ThreadedSink, LongCommentsComeThroughInOrder) {
    struct CommentSink : ScriptSink {
        void takeExpression(std::unique_ptr<Expression>& expression) override {
            comments.push_back(expression->comment);
        }
        void startOver() override { comments.clear(); }
        std::vector<wxString> comments;
    } recording;
    ThreadedSink sink(recording, 0, kAnyCores);
    std::unique_ptr<Expression> spare;
    for (std::size_t n = 0; n < 200; ++n) {
        std::unique_ptr<Expression> open = reuseExpression(spare);
        open->searchText = "s";
        open->comment = wxString(static_cast<wxChar>('a' + n % 26), 64 * 1024 - n % 3);
        sink.takeExpression(open);
        spare = std::move(open);
    }
    sink.finish();
    ASSERT_EQ(recording.comments.size(), 200u);
    for (std::size_t n = 0; n < 200; ++n) {
        const wxString& comment = recording.comments[n];
        EXPECT_EQ(comment.length(), 64 * 1024 - n % 3) << n;
        EXPECT_EQ(comment[0], static_cast<wxChar>('a' + n % 26)) << n;
    }
}

TEST(ThreadedSink, AShortScriptIsHandedOnAtOnceWithoutAThread) {
    RecordingSink recording;
    ThreadedSink sink(recording, 1000, kAnyCores);
    const std::vector<std::string> fed = feedScript(sink, 100, 9);
    // Handed on as each came, before finish.
    EXPECT_EQ(recording.texts, fed);
    sink.finish();
    EXPECT_FALSE(recording.anyOnAnotherThread());
}

TEST(ThreadedSink, TheThreadStartsOnceTheTextsComeToItsSize) {
    for (const std::size_t threadFrom : {999u, 1000u, 1001u}) {
        RecordingSink recording;
        ThreadedSink sink(recording, threadFrom, kAnyCores);
        // Texts of 10 bytes: the 100th brings them to 1000 bytes.
        std::vector<std::string> fed = feedScript(sink, 99, 10);
        EXPECT_EQ(recording.texts, fed);
        EXPECT_FALSE(recording.anyOnAnotherThread()) << threadFrom;
        feed(sink, 99, 600, 10);
        sink.finish();
        ASSERT_EQ(recording.texts.size(), 601u);
        // The 100th expression goes over the thread only when it starts the thread.
        EXPECT_EQ(recording.onAnotherThread[fed.size()], threadFrom <= 1000) << threadFrom;
        EXPECT_TRUE(recording.onAnotherThread.back()) << threadFrom;
        EXPECT_EQ(recording.texts.back(), std::string("599").append(7, '.'));
    }
}

TEST(ThreadedSink, WhatTheWritingThrowsReachesTheReader) {
    // At the first expression, within the first batch, and in a later batch while the reader
    // still hands over more.
    for (const std::size_t failAt : {1u, 100u, 10000u}) {
        RecordingSink recording;
        recording.failAt = failAt;
        ThreadedSink sink(recording, 0, kAnyCores);
        EXPECT_THROW(
            {
                feedScript(sink, 60000);
                sink.finish();
            },
            std::bad_alloc)
            << failAt;
        EXPECT_EQ(recording.texts.size(), failAt);
        EXPECT_EQ(recording.texts.back(), failAt == 1 ? "no options" : std::to_string(failAt - 2));
    }
}

TEST(ThreadedSink, AReadingThatFailsEndsTheThread) {
    // Three batches handed over, and a fourth being filled when the reading fails.
    constexpr std::size_t kFed = 3 * kBatch + kBatch / 2;
    RecordingSink recording;
    {
        ThreadedSink sink(recording, 0, kAnyCores);
        feedScript(sink, kFed);
        // No finish: the sink is left as a reading that threw leaves it, and must still end.
    }
    // What was written is a beginning of the script, in order, and no more than the batches
    // handed over: the one being filled is dropped.
    EXPECT_LE(recording.texts.size(), 1 + 3 * kBatch);
    for (std::size_t n = 1; n < recording.texts.size(); ++n) {
        EXPECT_EQ(recording.texts[n], std::to_string(n - 1));
        EXPECT_TRUE(recording.onAnotherThread[n]) << n;
    }
}

} // namespace
} // namespace qv::test
