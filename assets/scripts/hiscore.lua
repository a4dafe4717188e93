-- The hiscore screen: the current game mode's best scores on this computer,
-- and on request the online tables, one category at a time. The window
-- "HiscoreWindow" shows and hides the named parts below for each of its
-- states; this script only looks after the buttons (UpdateButtons).
dofile("scripts/scorestyle.lua")
local left = kHAlignLeft + kVAlignCenter

-- An arrow keeps its one face when pressed and under the pointer (a button
-- shows nothing for a state it has no picture of).
local function ArrowButton(name, x, y, picture, command)
  local face = "images/scores/" .. picture .. ".png"
  return Button{ name = name, x = x, y = y, graphics = { face, face, face },
    sound = "BUTTON-CLICK", command = command }
end

-- The table: ten rows of rank, name, score and the mark of a score not sent.
local function TablePanel()
  local panel = { name = "leftpanel", x = 20, y = 90, w = 440, h = 420,
    Bitmap{ name = "board", x = 0, y = 0, image = "images/scores/panel.png" },
    ScoreLabel("local", 20, 14, 400, 40, "HS_LOCAL", 24, gScoreGold),
    ScoreLabel("global", 20, 14, 400, 40, "HS_GLOBAL", 24, gScoreGold),
    ScoreLabel("topplayers", 20, 14, 400, 40, "HS_TOPPLAYERS", 24, gScoreGold),
    ScoreLabel("category", 60, 54, 320, 26, "#", 18, gScoreGrey),
    ArrowButton("categoryleft", 20, 50, "arrowleft"),
    ArrowButton("categoryright", 384, 50, "arrowright"),
  }
  for row = 1, 10 do
    local y = 84 + (row - 1) * 28
    table.insert(panel, Bitmap{ name = "p1_" .. row, x = 14, y = y + 4, image = "images/scores/unsent.png" })
    table.insert(panel, ScoreLabel(tostring(row), 36, y, 50, 26, "#", 18, gScoreGold, kHAlignRight + kVAlignCenter))
    table.insert(panel, ScoreLabel("name" .. row, 96, y, 210, 26, "#", 18, gScoreWhite, left))
    table.insert(panel, ScoreLabel("score" .. row, 310, y, 100, 26, "#", 18, gScoreWhite, kHAlignRight + kVAlignCenter))
  end
  table.insert(panel, ArrowButton("scrollup", 400, 84, "arrowup"))
  table.insert(panel, ArrowButton("scrolldown", 400, 338, "arrowdown"))
  table.insert(panel, ScoreLabel("eligibleasterisk", 14, 370, 20, 26, "#*", 22, gScoreGold))
  table.insert(panel, ScoreLabel("eligible", 36, 370, 380, 26, "HS_ELIGIBLE", 16, gScoreGrey, left))
  table.insert(panel, ScoreLabel("noscores", 40, 150, 360, 120, "HS_NOSCORES", 20, gScoreGrey))
  table.insert(panel, ScoreLabel("server", 20, 180, 400, 60, "HS_SERVER", 22, gScoreWhite))
  table.insert(panel, ScoreLabel("error", 30, 150, 380, 120, "#", 20, gScoreWhite))
  table.insert(panel, ScoreLabel("congratulations", 20, 370, 400, 40, "HS_CONGRATULATIONS", 18, gScoreGold))
  table.insert(panel, ScoreLabel("dnq", 20, 370, 400, 40, "HS_DNQ", 16, gScoreGrey))
  table.insert(panel, ScoreLabel("yourrank", 20, 370, 400, 40, "#", 18, gScoreGold))
  table.insert(panel, ScoreLabel("yourrankglobalinfo", 20, 370, 400, 40, "HS_YOURRANKINFO", 16, gScoreGrey))
  return Window(panel)
end

-- Without an address to open, the side panel says so.
local function PrivacyPolicy()
  if not LaunchPrivacyPolicy() then
    SetLabel("info", GetString("HS_NOPRIVACY"))
  end
end

local function SubmitScore()
  local result = DoModal("scripts/submit.lua")
  if result == "qualified" then
    SubmissionDone(true)
  elseif result == "success" then
    SubmissionDone(false)
  end
end

-- Called by the screen after each change of its state (first when its
-- parts exist).
function UpdateButtons()
  local state = HSGetState()
  local localOnly = IsEnabled("hiscorelocal")
  local busy = state == 1 or state == 2
  SetWindowVisible("gamemodeleft", state == 0 or state == 4)
  SetWindowVisible("gamemoderight", state == 0 or state == 4)
  SetWindowVisible("categoryleft", state == 4)
  SetWindowVisible("categoryright", state == 4)
  SetWindowVisible("view", not localOnly)
  SetWindowVisible("submit", not localOnly and ScoreAvailable())
  SetWindowVisible("submitonline", not localOnly and not busy and ScoreAvailable())
  SetWindowVisible("privacy", not localOnly)
end

MakeDialog{
  HiscoreWindow{ name = "hiscores", x = 0, y = 0, w = 800, h = 600,
    Bitmap{ name = "background", x = 0, y = 0, image = "images/placeholder/background.png" },
    ScoreLabel("title", 0, 12, 800, 44, "HS_TITLE", 34, gScoreGold),
    ArrowButton("gamemodeleft", 260, 54, "arrowleft"),
    ScoreLabel("gamemode", 300, 52, 200, 40, "#", 22, gScoreWhite),
    ArrowButton("gamemoderight", 504, 54, "arrowright"),
    TablePanel(),
    Window{ name = "rightpanel", x = 480, y = 90, w = 300, h = 420,
      Bitmap{ name = "board", x = 0, y = 0, image = "images/scores/sidepanel.png" },
      ScoreLabel("info", 20, 20, 260, 150, "HS_INFO", 16, gScoreGrey),
      ScoreButton("view", 40, 190, "HS_VIEW"),
      ScoreButton("submit", 40, 250, "HS_SUBMIT", SubmitScore),
      ScoreButton("privacy", 40, 350, "HS_PRIVACY", PrivacyPolicy) },
    Window{ name = "rightpanelsmall", x = 480, y = 90, w = 300, h = 180,
      Bitmap{ name = "board", x = 0, y = 0, image = "images/scores/sidepanel-small.png" },
      ScoreButton("viewlocal", 40, 30, "HS_VIEWLOCAL"),
      ScoreButton("submitonline", 40, 100, "HS_SUBMIT", SubmitScore) },
    ScoreButton("close", 290, 530, "HS_BACK", function() CloseWindow("close") end, true),
  },
}
