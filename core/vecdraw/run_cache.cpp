/*
 * Hashes shape keys and stores the runs of every cached shape back to back in one vector; each map
 * entry holds the start and count of its slice. Add appends a shape's runs, and first clears the
 * whole store when they would pass the limit. Find hands out a pointer into that vector, so the
 * pointer holds only until the next Add or Clear, either of which may reallocate or empty it.
 */
#include "core/vecdraw/run_cache.h"

#include <bit>
#include <functional>

namespace RE50 {

namespace {

// Folds one value into the running seed; the constant and the shifted copies of the seed spread
// small differences in the value across all bits.
size_t Mix(size_t seed, size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

size_t TShapeKeyHash::operator()(const TShapeKey& key) const {
  size_t hash = std::hash<const void*>()(key.outline);
  // phaseX * 4 + phaseY keeps distinct pairs apart while phaseY lies in 0..3; other pairs may
  // share a value, which costs only a hash clash, since equality compares each field.
  hash = Mix(hash, static_cast<size_t>(key.phaseX * 4 + key.phaseY));
  for (float value : {key.scaleX, key.scaleY, key.pen0, key.pen1, key.cosine, key.sine}) {
    // 0 and -0 compare equal, so they must hash alike.
    hash = Mix(hash, value == 0.0f ? 0u : std::bit_cast<uint32_t>(value));
  }
  for (int32_t cut : {key.cutLeft, key.cutTop, key.cutRight, key.cutBottom}) {
    hash = Mix(hash, static_cast<uint32_t>(cut));
  }
  return Mix(hash, key.italic);
}

bool TRunCache::Find(const TShapeKey& key, const TCoverageRun*& runs, size_t& count) const {
  const auto found = shapes_.find(key);
  if (found == shapes_.end()) {
    return false;
  }
  runs = runs_.data() + found->second.first;
  count = found->second.count;
  return true;
}

void TRunCache::Add(const TShapeKey& key, const std::vector<TCoverageRun>& runs) {
  // Keeping such a shape would leave the store above its limit even right after a Clear.
  if (runs.size() > maxRuns_) {
    return;
  }
  // Example with maxRuns 100 and 90 runs stored: adding 20 clears everything first, then stores
  // the 20 from offset 0.
  if (runs_.size() + runs.size() > maxRuns_) {
    Clear();
  }
  TEntry entry;
  entry.first = runs_.size();
  entry.count = runs.size();
  runs_.insert(runs_.end(), runs.begin(), runs.end());
  // A key already present is overwritten; its old runs stay in runs_, unreferenced, until the next
  // Clear.
  shapes_[key] = entry;
}

void TRunCache::Clear() {
  runs_.clear();
  shapes_.clear();
}

}  // namespace RE50
