/*
 * Walks an outline one instruction at a time using OutlineOpLength, and accepts it only when an
 * end opcode is reached within the given size.
 */
#include "core/vecdraw/outline.h"

namespace RE50 {

size_t MeasureOutline(const uint8_t* data, size_t size) {
  if (data == nullptr) {
    return 0;
  }
  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at];
    const size_t length = OutlineOpLength(op);
    // Written as length > size - at, not at + length > size: at never passes size, so the
    // subtraction cannot wrap.
    if (length == 0 || length > size - at) {
      return 0;
    }
    at += length;
    if (op == kOutlineEnd) {
      return at;
    }
  }
  return 0;
}

}  // namespace RE50
