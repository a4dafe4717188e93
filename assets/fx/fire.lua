-- The fire sparkle (charges, a bonus life, the clock and the goggles' hint):
-- flames that lick upward from the sparkle's path, yellow to deep orange.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "flame.png", capacity = 96,
  rate = 120, lifetime = 0.45,  -- particles a second while active; seconds
  velocity = dUp * fRange(40, 90) + fVec(fRange(-20, 20), 0),
  colour = fHsl(Color(fRange(0.02, 0.12), 1, 0.55, 1)),
}
