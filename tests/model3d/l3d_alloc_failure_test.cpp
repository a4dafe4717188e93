// Running out of memory in the middle of a parse. A 64 MiB file of empty
// records becomes gigabytes of message objects, so a hostile file can exhaust
// memory within the size limit; the reader must then refuse the file, not let
// std::bad_alloc out. This program replaces the global allocator so that a
// test can make the n-th allocation fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/model3d/l3d_reader.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace {

// The number of allocations to let through before one fails; -1 never fails.
// Only that one fails: the memory a failed parse frees is there again for
// the reader's own needs afterwards, as it would be after a real shortage.
std::atomic<long> gAllocationsBeforeFailure{-1};

}  // namespace

void* operator new(std::size_t size) {
  if (gAllocationsBeforeFailure.load() >= 0 && gAllocationsBeforeFailure.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace RE50 {
namespace {

// Parses with allocation number 'failing' (from 0) failing.
bool ParseWithFailingAllocation(TL3dDocument& document, const std::string& bytes, long failing,
                                TString& reason) {
  gAllocationsBeforeFailure = failing;
  const bool parsed = document.Parse(bytes.data(), bytes.size(), &reason);
  gAllocationsBeforeFailure = -1;
  return parsed;
}

TEST(L3dAllocFailureTest, EveryFailedAllocationRefusesTheFileCleanly) {
  // Big enough that the arena takes many blocks, and with names long enough
  // to need string storage of their own.
  RuZadidIzu::L3dFile scene = BuildTwoBoneRigSample();
  scene.mutable_skins(0)->set_name("an arm whose name does not fit in a short string");
  const std::string one = scene.SerializeAsString() + BuildBoxSample().SerializeAsString();
  std::string bytes;
  for (int copy = 0; copy < 64; ++copy) bytes += one;
  TL3dDocument document;
  ASSERT_TRUE(document.Parse(bytes.data(), bytes.size()));
  const std::string whole = document.File().SerializeAsString();

  long failing = 0;
  for (; failing < 100000; ++failing) {
    TString reason;
    if (ParseWithFailingAllocation(document, bytes, failing, reason)) {
      break;  // the parse needs fewer allocations than that
    }
    ASSERT_STREQ(reason.CStr(), "there is not enough memory for its contents") << failing;
    ASSERT_EQ(document.File().ByteSizeLong(), 0u) << failing;
  }
  EXPECT_GT(failing, 50) << "each of the parse's allocations was made to fail once";
  EXPECT_LT(failing, 100000);
  EXPECT_EQ(document.File().SerializeAsString(), whole) << "and the document still reads files afterwards";
}

}  // namespace
}  // namespace RE50
