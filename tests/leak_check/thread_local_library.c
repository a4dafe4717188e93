// Three pointers in a thread-local block of their own: the dynamic loader
// allocates the block, 24 bytes, on a thread's first use of the slots.
static __thread void* slots[3];

void** re50_thread_local_slots(void) { return slots; }
