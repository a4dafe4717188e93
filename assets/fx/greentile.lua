-- The tile sparkle (a cleared coloured tile): green squares scattered
-- along the sparkle's path.
-- The trail, its fading and its end are the library's SparkleTrail.

SparkleTrail{
  texture = "tile.png", capacity = 64,
  rate = 70, lifetime = 0.5,  -- particles a second while active; seconds
  velocity = f2dRadius(fRange(20, 60)),
  colour = fHsl(Color(fRange(0.28, 0.38), 0.9, 0.5, 1)),
}
