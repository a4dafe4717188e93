-- The credits: the credits file scrolls in three columns without end until
-- the player clicks anywhere (or presses Esc). They scroll in the night sky
-- right of the tower and below the moon, clear of both (a line leaving the
-- top is drawn up to one line above the window).
MakeDialog{
  Bitmap{ name = "background", x = 0, y = 0, image = "images/placeholder/background.png" },
  CreditsWindow{ name = "credits", x = 250, y = 210, w = 540, h = 350,
    file = "text/credits.txt", time = 60000, intropause = 1500,
    columngap = 20, columnwidth = 250, font = "__DEFAULT", fontsize = 18,
    fontcolor = { 1, 1, 1, 1 }, headercolor = { 0.95, 0.82, 0.48, 1 } },
  Button{ name = "close", x = 0, y = 0, w = 800, h = 600, cancel = true,
    command = function() CloseWindow("close") end },
}
