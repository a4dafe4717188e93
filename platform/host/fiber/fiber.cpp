#include "platform/host/fiber/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>

#ifdef RE50_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace RE50 {

namespace ctx = boost::context::detail;

namespace {

// Like the OS's notion of the current fiber: which stack this thread runs on.
thread_local TFiber* tCurrentFiber = nullptr;

std::size_t PageSize() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

#ifdef RE50_ASAN
void StartSwitch(void** fakeStackSave, const void* bottom, std::size_t size) {
  __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
}
void FinishSwitch(void* fakeStack, const void** oldBottom, std::size_t* oldSize) {
  __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldSize);
}
#else
void StartSwitch(void**, const void*, std::size_t) {}
void FinishSwitch(void*, const void**, std::size_t*) {}
#endif

}  // namespace

TFiber* TFiber::Current() { return tCurrentFiber; }

std::unique_ptr<TFiber> TFiber::Create(std::size_t stackBytes, TEntry entry, void* arg) {
  const std::size_t page = PageSize();
  std::size_t usable = stackBytes < kMinStackBytes ? kMinStackBytes : stackBytes;
  usable = (usable + page - 1) / page * page;
  const std::size_t mapped = usable + page;
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  // The stack grows down, so the guard goes at the low end.
  if (mprotect(base, page, PROT_NONE) != 0) {
    munmap(base, mapped);
    return nullptr;
  }
  std::unique_ptr<TFiber> fiber(new TFiber());
  fiber->stackBase = base;
  fiber->mappedBytes = mapped;
  fiber->stackBytes = usable;
  fiber->entry = entry;
  fiber->entryArg = arg;
  char* top = static_cast<char*>(base) + mapped;
  fiber->fiberContext = ctx::make_fcontext(top, usable, [](ctx::transfer_t t) { Trampoline(&t); });
  return fiber;
}

TFiber::~TFiber() {
  if (stackBase == nullptr) return;
  Unwind();
#ifdef RE50_ASAN
  // Frames that ended on this stack may leave poisoned shadow behind; a later
  // mapping at the same address must not inherit it.
  ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(stackBase) + (mappedBytes - stackBytes), stackBytes);
#endif
  munmap(stackBase, mappedBytes);
}

void TFiber::Trampoline(void* transferPtr) noexcept {
  auto* transfer = static_cast<ctx::transfer_t*>(transferPtr);
  auto* self = static_cast<TFiber*>(transfer->data);
  self->callerContext = transfer->fctx;
  FinishSwitch(nullptr, &self->callerStackBottom, &self->callerStackSize);
  try {
    self->entry(self->entryArg);
  } catch (const TFiberUnwind&) {
    // The stack is unwound; the fiber ends here like any other.
  }
  self->finished = true;
  self->unwinding = false;
  // Passing no fake-stack slot tells the sanitizer this stack is gone for good.
  StartSwitch(nullptr, self->callerStackBottom, self->callerStackSize);
  ctx::jump_fcontext(self->callerContext, nullptr);
  // Never resumed.
}

void TFiber::SwitchIn() {
  if (finished || active) return;
  started = true;
  active = true;
  previous = tCurrentFiber;
  tCurrentFiber = this;
  StartSwitch(&callerFakeStack, static_cast<char*>(stackBase) + (mappedBytes - stackBytes), stackBytes);
  ctx::transfer_t back = ctx::jump_fcontext(fiberContext, this);
  FinishSwitch(callerFakeStack, nullptr, nullptr);
  fiberContext = back.fctx;
  tCurrentFiber = previous;
  previous = nullptr;
  active = false;
}

void TFiber::SwitchOut() {
  if (tCurrentFiber != this || unwinding) return;
  StartSwitch(&fiberFakeStack, callerStackBottom, callerStackSize);
  ctx::transfer_t back = ctx::jump_fcontext(callerContext, nullptr);
  // The resumer may be a different stack from last time.
  FinishSwitch(fiberFakeStack, &callerStackBottom, &callerStackSize);
  callerContext = back.fctx;
  if (unwinding) throw TFiberUnwind();
}

void TFiber::Unwind() {
  if (finished || active) return;
  if (!started) {
    // Nothing ever ran on the stack.
    finished = true;
    return;
  }
  unwinding = true;
  SwitchIn();
}

}  // namespace RE50
