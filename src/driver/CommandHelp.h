#pragma once

#include "driver/CommandLine.h"

#include <cstdio>

namespace qv {

// The help; its examples name their files with `exampleMask`, a mask as the user would type it.
// Where slash options are accepted, it lists their forms too.
void printHelp(std::FILE* out, const char* exampleMask, SlashOptions slashOptions);

} // namespace qv
