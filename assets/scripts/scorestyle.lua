-- The look the hiscore and submission screens share: colours, text windows
-- and the wide button.
gScoreWhite = { 1, 1, 1, 1 }
gScoreGold = { 0.95, 0.82, 0.48, 1 }
gScoreGrey = { 0.75, 0.72, 0.85, 1 }

function ScoreLabel(name, x, y, w, h, label, size, color, flags)
  return Text{ name = name, x = x, y = y, w = w, h = h, label = label,
    font = { "__DEFAULT", size, color or gScoreWhite }, flags = flags or kHAlignCenter + kVAlignCenter }
end

-- cancel: Esc presses it.
function ScoreButton(name, x, y, label, command, cancel)
  return Button{ name = name, x = x, y = y, cancel = cancel, graphics = { "images/scores/button.png", "images/scores/button_down.png", "images/scores/button_hover.png" },
    sound = "BUTTON-CLICK", command = command,
    ScoreLabel("label", 0, 0, 220, 48, label, 18) }
end
