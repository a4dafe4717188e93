#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "core/base/engine_lists.h"

namespace RE50 {

// A list of particle records. Records move between the live and the free
// list by relinking their nodes, so spawning and removing allocate nothing.
class TParticleRecordList : public TZtLinkList<float*> {
 public:
  std::list<float*>& Records() { return items_; }
  const std::list<float*>& Records() const { return items_; }
};

// Particle records of floats in one fixed buffer, handed out and taken back
// through a free list.
class TParticleCollection {
 public:
  // The most particles one collection holds: a bound on what a script's
  // count can make the program allocate.
  static constexpr int32_t kMaxParticles = 65536;

  TParticleCollection() = default;
  TParticleCollection(const TParticleCollection&) = delete;
  TParticleCollection& operator=(const TParticleCollection&) = delete;
  virtual ~TParticleCollection();

  // Drops every particle and makes n records of floatsPerParticle floats, in
  // the given buffer (the caller's, not freed here) or in one of its own.
  // The free list starts with the last record. False (and an empty
  // collection) when n or the width is out of range.
  bool SetCapacity(int32_t n, int32_t floatsPerParticle, float* buffer);
  void Clear();

  int32_t Count() const { return count; }
  int32_t Capacity() const { return capacity; }
  int32_t FloatsPerParticle() const { return stride / static_cast<int32_t>(sizeof(float)); }

  // Moves the first free record to the front of the live list and counts it;
  // null when none is free.
  float* TakeFree();
  // Returns a live record to the front of the free list; answers the live
  // record after it.
  std::list<float*>::iterator Remove(std::list<float*>::iterator live);

  TParticleRecordList& LiveList() { return liveList; }
  const TParticleRecordList& LiveList() const { return liveList; }
  const TParticleRecordList& FreeList() const { return freeList; }
  const float* Buffer() const { return buffer; }

 private:
  float* buffer = nullptr;
  int32_t capacity = 0;
  int32_t stride = 0;  // bytes per record
  bool bufferGiven = false;
  TParticleRecordList liveList;
  TParticleRecordList freeList;
  int32_t count = 0;
  std::unique_ptr<float[]> ownBuffer;
};

}  // namespace RE50
