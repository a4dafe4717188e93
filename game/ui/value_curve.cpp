#include "game/ui/value_curve.h"

TValueCurve::TValueCurve() {
  keys[0.0f] = 0.0f;
  keys[1.0f] = 0.0f;
  Reset();
}

void TValueCurve::SetKeyValue(float key, float v) {
  if (key >= 0.0f && key <= 1.0f) {
    keys[key] = v;
  }
}

float TValueCurve::NextKeyAfter(float x) const {
  auto next = keys.upper_bound(x);
  return next == keys.end() ? 1.0f : next->first;
}

float TValueCurve::ValueAt(float key) const {
  auto found = keys.find(key);
  return found == keys.end() ? 0.0f : found->second;
}

void TValueCurve::UpdateSlope() {
  const float width = segmentEnd - segmentStart;
  slope = width > 0.0f ? (ValueAt(segmentEnd) - ValueAt(segmentStart)) / width : 0.0f;
}

void TValueCurve::Reset() {
  position = 0;
  carry = 0;
  segmentStart = 0;
  segmentEnd = NextKeyAfter(0);
  UpdateSlope();
  value = ValueAt(0);
  running = !(keys.size() == 2 && keys.begin()->second == keys.rbegin()->second);
}

void TValueCurve::AdvanceTime(uint32_t ms) { Advance(static_cast<float>(ms) / duration); }

void TValueCurve::Advance(float t) {
  if (!running) {
    return;
  }
  t += carry;
  carry = 0.0f;
  // Each pass either ends at t == 0 or moves to the next segment, so the
  // loop ends however small t is (a NaN or negative t does nothing).
  while (t > 0.0f && segmentStart < 1.0f) {
    float step;
    if (position + t >= segmentEnd) {
      // Landing on a key takes the key's own value, so the curve ends
      // exactly on its end value rather than on a sum of float steps.
      step = segmentEnd - position;
      position = segmentEnd;
      value = ValueAt(segmentEnd);
      segmentStart = segmentEnd;
      segmentEnd = NextKeyAfter(segmentStart);
      UpdateSlope();
      if (step <= 0.0f) {
        continue;
      }
    } else if (position + t == position) {
      // Too small to show on position yet: keep it for the next call.
      carry = t;
      break;
    } else {
      step = t;
      value += step * slope;
      position += step;
    }
    t -= step;
  }
}

void TValueCurve::Start(float from, float to, uint32_t ms) {
  SetStartValue(from);
  SetEndValue(to);
  SetDuration(static_cast<float>(ms));
  Reset();
  SetActive(true);
}
