#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace RE50 {

// One horizontal run of constant coverage, relative to a shape's pixel
// position: columns [start, end), a pixel row, the coverage (1..32
// sixteenths) and the coverage buffer whose colour table colours it.
struct TCoverageRun {
  int16_t start = 0;
  int16_t end = 0;
  int16_t row = 0;
  uint8_t coverage = 0;
  uint8_t buffer = 0;
};

// What makes two rasterizations of an outline identical.
struct TShapeKey {
  const uint8_t* outline = nullptr;
  int32_t phaseX = 0;
  int32_t phaseY = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float pen0 = 0.0f;
  float pen1 = 0.0f;
  uint8_t italic = 0;
  float cosine = 1.0f;
  float sine = 0.0f;
  // For a shape converted only in part: the quarters, from its position,
  // it was cut to (all 0 for a whole shape).
  int32_t cutLeft = 0;
  int32_t cutTop = 0;
  int32_t cutRight = 0;
  int32_t cutBottom = 0;

  bool operator==(const TShapeKey& other) const = default;
};

struct TShapeKeyHash {
  size_t operator()(const TShapeKey& key) const;
};

// The runs of every rasterized shape, so that drawing a shape again at the
// same phase, scale and style only replays them. The store is bounded: when
// a new shape would pass the limit everything is forgotten first, so a
// program that draws ever new sizes or texts keeps a steady footprint.
class TRunCache {
 public:
  static constexpr size_t kDefaultMaxRuns = size_t{1} << 20;

  explicit TRunCache(size_t maxRuns = kDefaultMaxRuns) : maxRuns_(maxRuns) {}

  // The runs recorded for the key, or false.
  bool Find(const TShapeKey& key, const TCoverageRun*& runs, size_t& count) const;
  // Records a shape's runs (a shape larger than the whole store is not kept).
  void Add(const TShapeKey& key, const std::vector<TCoverageRun>& runs);
  void Clear();

  size_t ShapeCount() const { return shapes_.size(); }
  size_t RunCount() const { return runs_.size(); }
  size_t MaxRuns() const { return maxRuns_; }

 private:
  struct TEntry {
    size_t first = 0;
    size_t count = 0;
  };

  size_t maxRuns_;
  std::vector<TCoverageRun> runs_;
  std::unordered_map<TShapeKey, TEntry, TShapeKeyHash> shapes_;
};

}  // namespace RE50
