#pragma once
#include <cstddef>
#include <memory>

namespace RE50 {

// A cooperative execution context with its own machine stack, on one thread.
// The resumer calls SwitchIn; the fiber runs until it calls SwitchOut or its
// entry function returns, and control comes back to the resumer. Fibers may
// resume other fibers; each returns to whoever switched it in last.
//
// The stack is mapped with an inaccessible guard page below it, so that an
// overflow faults at once instead of writing over a neighbour's memory.
//
// A parked fiber is unwound before its stack goes (Unwind, or destruction):
// it is switched in once more and its pending SwitchOut throws a
// TFiberUnwind, which the fiber's base catches. Every destructor on its stack
// runs, so the objects there free what they own and locks are given back.
// The exception passes through plain C frames (the Lua interpreter's) as
// they stand; C++ code on a fiber that catches every exception must catch
// TFiberUnwind first and rethrow it, as the Lua binding's wrapper does.
class TFiberUnwind {};

class TFiber {
 public:
  // Not noexcept: a TFiberUnwind passes through it to the fiber's base. Any
  // other exception escaping the entry ends the program: it must never unwind
  // into whatever stack resumed the fiber.
  using TEntry = void (*)(void* arg);

  // The smallest stack a fiber gets: enough for image decoding and XML
  // parsing to run underneath a script's call.
  static constexpr std::size_t kMinStackBytes = 256 * 1024;

  // A parked fiber that calls entry(arg) at its first SwitchIn. The stack
  // size is rounded up to whole pages and to at least kMinStackBytes. Null
  // when the stack cannot be mapped.
  static std::unique_ptr<TFiber> Create(std::size_t stackBytes, TEntry entry, void* arg);
  // A noexcept entry would end the program at the first unwind.
  static std::unique_ptr<TFiber> Create(std::size_t stackBytes, void (*entry)(void*) noexcept, void* arg) = delete;

  // Unwinds the fiber first when it is parked.
  ~TFiber();
  TFiber(const TFiber&) = delete;
  TFiber& operator=(const TFiber&) = delete;

  // Runs the fiber until it switches out or finishes. Does nothing when the
  // fiber has finished or is the one running (or one of its resumers).
  void SwitchIn();

  // Called on the fiber itself: parks it and returns to its resumer. Does
  // nothing when called from anywhere else, or while the fiber unwinds (a
  // destructor cannot park it again). When the fiber is resumed to unwind,
  // throws TFiberUnwind instead of returning.
  void SwitchOut();

  // Unwinds a parked fiber's stack as described above and finishes it. A
  // fiber never switched in just finishes; a running or finished one is left
  // alone.
  void Unwind();

  bool IsFinished() const { return finished; }
  // True from SwitchIn until the fiber switches out or finishes.
  bool IsActive() const { return active; }
  // True from Unwind until the fiber has finished.
  bool IsUnwinding() const { return unwinding; }
  std::size_t GetStackBytes() const { return stackBytes; }

  // The fiber whose stack the calling code runs on, or null on a thread's
  // own stack.
  static TFiber* Current();

 private:
  TFiber() = default;
  static void Trampoline(void* transfer) noexcept;

  void* stackBase = nullptr;      // start of the mapping, guard page included
  std::size_t mappedBytes = 0;    // whole mapping
  std::size_t stackBytes = 0;     // usable stack above the guard page
  void* fiberContext = nullptr;   // where the fiber continues at the next SwitchIn
  void* callerContext = nullptr;  // where SwitchOut returns to
  TFiber* previous = nullptr;     // the fiber that was current before SwitchIn
  TEntry entry = nullptr;
  void* entryArg = nullptr;
  bool started = false;
  bool finished = false;
  bool active = false;
  bool unwinding = false;

  // Sanitizer bookkeeping: the resumer's stack, learned when the fiber is
  // entered, and the fake-stack handles each side saves across a switch.
  const void* callerStackBottom = nullptr;
  std::size_t callerStackSize = 0;
  void* callerFakeStack = nullptr;
  void* fiberFakeStack = nullptr;
};

}  // namespace RE50
