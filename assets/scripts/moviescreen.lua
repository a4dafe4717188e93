-- The comics' screen, opened by the game's movie player over whatever is
-- up: a dark backdrop that keeps every key from the screens beneath and
-- turns a click into "next comic", with the sprite that shows each comic's
-- still picture, and a line at the bottom that says a click moves on. The
-- player closes it after the last comic.
MakeDialog{ name = "moviescreen",
  MovieScreen{ name = "moviebackdrop", x = 0, y = 0, w = 800, h = 600, image = "images/movie/backdrop.png",
    AnimSprite{ name = "moviesprite", x = 0, y = 0 },
    Text{ name = "movieclick", x = 20, y = 572, w = 760, h = 24, flags = kHAlignRight + kVAlignCenter,
      label = "movie-click", font = { "__DEFAULT", 16, { 0.85, 0.85, 0.85, 1 } } },
  },
}
