#pragma once
#include <functional>

#include "core/base/engine_string.h"

namespace RE50 {

// A program without a log file of its own (a command-line tool) can have
// every log message also handed to it, without the time, whether the log
// file is on or not: dae2l3d prints its import's error lines this way. The
// echo runs on the thread that logs, outside the log's lock; an empty one
// ends it.
using TLogEcho = std::function<void(const TString& message)>;
void SetLogEcho(TLogEcho echo);

}  // namespace RE50
