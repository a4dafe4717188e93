#pragma once
#include <cstdint>
#include <map>

// A piecewise-linear value over normalised time 0..1, stepped by elapsed
// milliseconds. Start one with SetStartValue, SetEndValue, SetDuration,
// Reset and SetActive(true); each tick AdvanceTime, GetValue, and switch it
// off once IsDone.
class TValueCurve {
 public:
  TValueCurve();

  void SetStartValue(float v) { keys[0.0f] = v; }
  void SetEndValue(float v) { keys[1.0f] = v; }
  // A key between 0 and 1 (others are ignored); call Reset afterwards.
  void SetKeyValue(float key, float v);
  void SetDuration(float ms) { duration = ms; }
  void Reset();
  void SetActive(bool on) { active = on; }
  // A two-point run from one value to another over ms, started at once.
  void Start(float from, float to, uint32_t ms);
  bool IsActive() const { return active; }
  void AdvanceTime(uint32_t ms);
  // Moves by t of normalised time; every part of t counts, however small,
  // so short ticks on a long curve still move it and it ends on its end
  // value.
  void Advance(float t);
  bool IsDone() const { return position >= 1.0f || !running; }
  float GetValue() const { return value; }
  float GetPosition() const { return position; }

 private:
  float NextKeyAfter(float x) const;
  float ValueAt(float key) const;
  void UpdateSlope();

  float position = 0;
  // Normalised time too small to move position by so far.
  float carry = 0;
  float segmentStart = 0;
  float segmentEnd = 1;
  float slope = 0;
  bool running = false;
  bool active = false;
  float duration = 1;
  float value = 0;
  std::map<float, float> keys;
};
