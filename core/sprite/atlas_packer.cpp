/*
 * Packs image records onto one atlas page using a binary tree of rectangles. PackImages sorts the
 * records by their longer and then shorter side and offers them from the largest down.
 * TAtlasNode::Insert walks down the tree, splitting free leaves until a leaf matches the image
 * exactly, either way round, and then writes the leaf's rectangle into the record. Tree nodes only
 * point at records; the list owns them. The list is rebuilt at the end so that placed records come
 * first, in tree order, followed by the refused ones.
 */
#include "core/sprite/atlas_packer.h"

#include <algorithm>
#include <utility>

namespace RE50 {

namespace {

// A rectangle of a page: a leaf is free or holds one record; an inner node
// has two children that split it.
struct TAtlasNode {
  TAtlasNode(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : rect(x0, y0, x1, y1) {}

  bool Insert(TImageInfo& record);
  void CollectInTreeOrder(std::vector<TImageInfo*>& out) const;

  TRect rect;
  std::unique_ptr<TAtlasNode> first;
  std::unique_ptr<TAtlasNode> second;
  TImageInfo* record = nullptr;
};

bool TAtlasNode::Insert(TImageInfo& record) {
  // Every split makes the first child smaller in one direction, or ends in a
  // fit, so this loop ends; it walks down instead of recursing.
  TAtlasNode* node = this;
  // These are the unplaced sizes, since before insertion the placement is (0, 0, width, height).
  const uint32_t w = static_cast<uint32_t>(record.placement.right - record.placement.left);
  const uint32_t h = static_cast<uint32_t>(record.placement.bottom - record.placement.top);
  const uint32_t longer = std::max(w, h);
  const uint32_t shorter = std::min(w, h);
  while (true) {
    const TRect& r = node->rect;
    const uint32_t width = static_cast<uint32_t>(r.right - r.left);
    const uint32_t height = static_cast<uint32_t>(r.bottom - r.top);
    // A coarse test: the image is refused here only when its longer side exceeds both of the
    // node's sides. An image that passes can still fail further down.
    if (longer > width && longer > height) {
      return false;
    }
    // An inner node tries its first child and then its second. This is the only recursion.
    if (node->first) {
      return node->first->Insert(record) || node->second->Insert(record);
    }
    if (node->record != nullptr) {
      return false;
    }
    // Example: for a leaf of 100x40 and an image of 30x20, the 0.6 rule for height cuts the top 30
    // rows. The split at the shorter side then leaves a first child of 20x30, which the image fits
    // only turned, so rotated becomes true.
    if ((w == width && h == height) || (w == height && h == width)) {
      node->record = &record;
      record.placement = r;
      record.rotated = !(w == width && h == height);
      return true;
    }
    // The first child gets the image's shorter side when the node's side equals the longer side.
    // It gets the longer side when the node is less than 10/6 of it in that direction. Otherwise
    // the wider dimension is cut at the longer side.
    bool along = false;  // split into a left and a right part
    uint32_t at = 0;
    if (width == longer) {
      at = shorter;
    } else if (height == longer) {
      along = true;
      at = shorter;
    } else if (width > longer && width * 6 / 10 < longer) {
      along = true;
      at = longer;
    } else if (height > longer && height * 6 / 10 < longer) {
      at = longer;
    } else {
      along = width >= height;
      at = longer;
    }
    const int32_t n = static_cast<int32_t>(at);
    if (along) {
      if (at > width) return false;
      node->first = std::make_unique<TAtlasNode>(r.left, r.top, r.left + n, r.bottom);
      // The second child starts one past the cut, which leaves the one-pixel gap between packed
      // images.
      node->second = std::make_unique<TAtlasNode>(r.left + n + 1, r.top, r.right, r.bottom);
    } else {
      if (at > height) return false;
      node->first = std::make_unique<TAtlasNode>(r.left, r.top, r.right, r.top + n);
      node->second = std::make_unique<TAtlasNode>(r.left, r.top + n + 1, r.right, r.bottom);
    }
    node = node->first.get();
  }
}

void TAtlasNode::CollectInTreeOrder(std::vector<TImageInfo*>& out) const {
  // Pre-order: a node's own record comes first, then the first subtree, then the second.
  if (record != nullptr) out.push_back(record);
  if (first) first->CollectInTreeOrder(out);
  if (second) second->CollectInTreeOrder(out);
}

std::pair<int32_t, int32_t> Sides(const TImageInfo& record) {
  const int32_t w = record.placement.right - record.placement.left;
  const int32_t h = record.placement.bottom - record.placement.top;
  return {std::max(w, h), std::min(w, h)};
}

}  // namespace

void TImageInfo::TurnBack() {
  if (!rotated) return;
  std::swap(placement.left, placement.top);
  std::swap(placement.right, placement.bottom);
  rotated = false;
}

int32_t PackImages(const TRect& page, TImageInfoList& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const std::unique_ptr<TImageInfo>& a, const std::unique_ptr<TImageInfo>& b) {
                     // Pairs compare by the longer side first and then the shorter one. The stable
                     // sort keeps equal-sized records in their input order.
                     return Sides(*a) < Sides(*b);
                   });
  TAtlasNode root(page.left, page.top, page.right, page.bottom);
  std::vector<TImageInfo*> refused;
  // Records are offered from the end of the sorted list, so the largest goes first.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!root.Insert(**it)) {
      refused.push_back(it->get());
    }
  }
  std::vector<TImageInfo*> order;
  order.reserve(records.size());
  root.CollectInTreeOrder(order);
  const int32_t placed = static_cast<int32_t>(order.size());
  order.insert(order.end(), refused.begin(), refused.end());
  // Re-seat the owners in the new order; every record is in order once.
  for (std::unique_ptr<TImageInfo>& owner : records) {
    // Ownership moves out without deleting anything. Every record is in order exactly once, either
    // placed or refused, so the new owners take back each one.
    owner.release();
  }
  std::vector<std::unique_ptr<TImageInfo>> owners;
  owners.reserve(order.size());
  for (TImageInfo* record : order) {
    owners.emplace_back(record);
  }
  records = std::move(owners);
  return placed;
}

}  // namespace RE50
