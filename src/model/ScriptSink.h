#pragma once

#include "model/Expression.h"
#include "model/ScriptOptions.h"

#include <memory>
#include <utility>

namespace qv {

// Takes a script's expressions one at a time, as the reader completes them, in the order of the
// script. The script's options come first, once they are final, so a sink that writes a
// document can write the options first. A sink that keeps an expression moves it out of
// `expression`; one it leaves there the reader fills again with the next, so that a script of a
// million expressions does not allocate a million times.
class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    // The options once they are final (null when the script has none): at most once, before the
    // first expression, unless the sink starts over.
    virtual void takeOptions(const ScriptOptions* /*options*/) {}
    virtual void takeExpression(std::unique_ptr<Expression>& expression) = 0;
    // Drops all the sink has taken: the reader reads the script again from its start, in
    // another form, and hands its options and expressions over anew.
    virtual void startOver() = 0;
};

// A new expression, in the room of `spare` when there is one.
inline std::unique_ptr<Expression> reuseExpression(std::unique_ptr<Expression>& spare) {
    if (!spare) {
        return std::make_unique<Expression>();
    }
    spare->reset();
    return std::move(spare);
}

} // namespace qv
