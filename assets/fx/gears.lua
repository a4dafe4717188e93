-- The gears sparkle (mechanical components): little steel cogs that
-- tumble out of the sparkle's path and drop.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "gear.png", capacity = 64,
  rate = 60, lifetime = 0.6,  -- particles a second while active; seconds
  gravity = 150, tumble = true,
  velocity = f2dRadius(fRange(30, 80)),
  colour = Color(0.75, 0.78, 0.85, 1),
}
