-- The credits: the credits file scrolls in three columns without end until
-- the player clicks anywhere.
MakeDialog{
  Bitmap{ name = "background", x = 0, y = 0, image = "images/placeholder/background.png" },
  CreditsWindow{ name = "credits", x = 100, y = 40, w = 600, h = 520,
    file = "text/credits.txt", time = 60000, intropause = 1500,
    columngap = 40, columnwidth = 260, font = "__DEFAULT", fontsize = 20,
    fontcolor = { 1, 1, 1, 1 }, headercolor = { 0.95, 0.82, 0.48, 1 } },
  Button{ name = "close", x = 0, y = 0, w = 800, h = 600,
    command = function() CloseWindow("close") end },
}
