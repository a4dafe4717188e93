#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RE50 {

// Number and name lists of COLLADA element text. Values are separated by any
// white space (exporters break long arrays into lines) and read without the
// C locale, so a German desktop reads "1.5" as one and a half. No parser
// reads past its text; values missing below the count stay 0 (or empty).

// A count read from a file before it sizes anything: true when it is not
// negative and no more than the values the document can still hold
// (TColladaSources::ClaimValues keeps that tally). Logs why it refuses.
bool ColladaCountFits(int64_t count, int64_t valuesLeft, const char* what);

// count values, each times scale.
bool ParseFloatList(std::vector<float>& list, const char* text, int32_t count, float scale);
// Every integer of the text; an empty text gives one 0.
bool ParseIntList(std::vector<int32_t>& list, const char* text);
// ParseIntList, then cut or padded with 0 to count.
bool ParseIntListCounted(std::vector<int32_t>& list, const char* text, int32_t count);
// count words, each kept whole; false when the text runs out first (the words
// read so far stay).
bool ParseNameList(std::vector<TString>& list, const char* text, int32_t count);
// 16 numbers in the file's row order; the translation (column 3 of rows 0 to
// 2) times scale.
TMat4 ParseMatrix(const char* text, float scale);

// A matrix from valueOf(0..15) taken in row order, the translation times
// scale: COLLADA matrices are used as the file writes them, never transposed.
template <class ValueOf>
TMat4 ColladaRowMatrix(ValueOf valueOf, float scale) {
  TMat4 matrix;
  for (int r = 0; r < 4; ++r) {
    float* row[4] = {&matrix.rows[r].x, &matrix.rows[r].y, &matrix.rows[r].z, &matrix.rows[r].w};
    for (int c = 0; c < 4; ++c) *row[c] = valueOf(4 * r + c) * (c == 3 && r < 3 ? scale : 1.0f);
  }
  return matrix;
}

}  // namespace RE50
