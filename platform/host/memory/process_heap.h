#pragma once
#include <cstdint>

namespace RE50 {

// Sets the C library's heap for the engine: pictures' pixels in mappings of
// their own, two heaps for all threads, and room kept at the top of the heap
// for the renderer's memory of one frame. Called once, before the engine
// starts its threads.
void ConfigureProcessHeap();

// Gives the heaps' free pages back to the system, the room kept at the top
// included: for a screen at rest, which draws nothing (a frame drawn again
// later faults in what it needs once more).
void ReleaseFreeHeap();
// How often ReleaseFreeHeap ran in this process.
uint64_t FreeHeapReleaseCount();

}  // namespace RE50
