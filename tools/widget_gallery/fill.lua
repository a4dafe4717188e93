-- The gallery's fill-meter page: a fill meter and a part-shown picture
-- (the timer's fluid), filled by the gallery program step by step.
MakeDialog{
  Text{ name = "title", x = 20, y = 14, w = 600, h = 34,
    label = "#<b>Fill meters</b>", font = { "__DEFAULT", 26, { 1, 1, 1, 1 } } },
  FillMeter{ name = "meter", x = 60, y = 80, w = 44, h = 56, meterY1 = 0, meterY2 = 56,
    layers = { fill = "widgets/topbar/fluid-green", fg = "widgets/topbar/glass" } },
  PercImage{ name = "part", x = 200, y = 80, image = "widgets/topbar/fluid-red" },
}
