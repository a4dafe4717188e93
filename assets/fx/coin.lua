-- The coin sparkle (coins): golden glints that spill from the sparkle's
-- path and fall.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "coin.png", capacity = 64,
  rate = 60, lifetime = 0.6,  -- particles a second while active; seconds
  gravity = 200,
  velocity = f2dRadius(fRange(10, 50)),
  colour = Color(1, 0.9, 0.5, 1),
}
