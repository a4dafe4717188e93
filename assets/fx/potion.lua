-- The potion sparkle (chemical components): violet bubbles that rise
-- from the sparkle's path.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "bubble.png", capacity = 80,
  rate = 80, lifetime = 0.6,  -- particles a second while active; seconds
  velocity = dUp * fRange(30, 70) + fVec(fRange(-10, 10), 0),
  colour = fHsl(Color(fRange(0.74, 0.86), 0.9, 0.6, 1)),
}
