-- The leaves sparkle (monster components): green leaves that drift
-- away from the sparkle's path and sink slowly.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "leaf.png", capacity = 64,
  rate = 50, lifetime = 0.8,  -- particles a second while active; seconds
  gravity = 40, tumble = true,
  velocity = fVec(fRange(-30, 30), fRange(-10, 20)),
  colour = fHsl(Color(fRange(0.22, 0.34), 0.8, 0.45, 1)),
}
