#pragma once

namespace RE50 {

// Sets the C library's heap for the engine: pictures' pixels in mappings of
// their own, two heaps for all threads, and room kept at the top of the heap
// for the renderer's memory of one frame. Called once, before the engine
// starts its threads.
void ConfigureProcessHeap();

}  // namespace RE50
