#pragma once
#include <cstdint>

namespace RE50 {

// Every thread that touches engine objects has a small index. The main thread
// is 0; the engine's own threads take 1, 2, ... as they start. A thread that
// was never given one (an HTTP request thread, say) is given a fresh index on
// its first query, so it never passes for the main thread: engine strings use
// the index to decide whether a shared text record may be read in place.
uint32_t GetCurrentThreadIndex();

// Gives the calling thread the next index and answers it. A thread that
// already has an index keeps it; the first thread in the process gets 0.
uint32_t AssignThreadIndex();

}  // namespace RE50
