#pragma once

#include "model/Expression.h"

#include <memory>

namespace qv {

// Takes a script's expressions one at a time, as the reader completes them, in the order of the
// script. The reader's options are final before the first one comes, so a sink that writes a
// document can write the options first.
class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    virtual void takeExpression(std::unique_ptr<Expression> expression) = 0;
};

} // namespace qv
