/*
 * Keeps hiscore entry lists in descending score order, capped at kMaxLocalEntries, and ranks them.
 * RankEntries works from the stored order, so its places are right only on an already sorted list,
 * such as one InsertEntry built.
 */
#include "core/hiscores/hiscore_tables.h"

#include <algorithm>
#include <utility>

namespace RE50 {

void RankEntries(std::vector<THiscoreEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool tied = i > 0 && entries[i].score == entries[i - 1].score;
    entries[i].rank = tied ? entries[i - 1].rank : static_cast<int32_t>(i + 1);
  }
}

bool InsertEntry(std::vector<THiscoreEntry>& entries, THiscoreEntry entry) {
  // The new entry goes before the first strictly lower score, which places ties after the existing
  // equal scores.
  const auto lower = std::find_if(entries.begin(), entries.end(),
                                  [&](const THiscoreEntry& old) { return old.score < entry.score; });
  if (lower == entries.end() && entries.size() >= static_cast<size_t>(kMaxLocalEntries)) {
    return false;
  }
  entries.insert(lower, std::move(entry));
  // Inserting into a full table makes 501 entries, and the trim drops the last, lowest one.
  if (entries.size() > static_cast<size_t>(kMaxLocalEntries)) {
    entries.resize(kMaxLocalEntries);
  }
  return true;
}

}  // namespace RE50
