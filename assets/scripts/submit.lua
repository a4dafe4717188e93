-- The score submission dialog: the player's best score (or, with
-- gSubmitMedals set by the caller, his medals) goes to the online hiscore
-- server under his account or under a name he types. The window
-- "SubmitWindow" sends it, waits for the answer and closes the dialog with
-- 'qualified' or 'success'; a failure shows the server's text here.
dofile("scripts/scorestyle.lua")

-- The display keys stay quiet while a name, account or password is typed
-- (the fields free them when they go).
SetState("blockfullscreen", "1")
local left = kHAlignLeft + kVAlignCenter

-- utf8: the field takes letters beyond ASCII. The name to show takes them
-- as typed, and Send names the one the server does not take, as it does
-- for a name that came filled in; an account name is ASCII only.
local function Field(name, x, y, password, utf8)
  return Window{ name = name .. "well", x = x, y = y, w = 260, h = 32,
    Bitmap{ name = "well", x = 0, y = 0, image = "images/scores/field.png" },
    TextEdit{ name = name, x = 8, y = 2, w = 244, h = 28, label = "#", password = password, length = 32,
      utf8 = utf8 == true, font = { "__DEFAULT", 18, gScoreWhite }, flags = left } }
end

local remember = false

local function ShowRemember()
  SetButtonToggleState("remember", remember)
end

-- The window calls it with true once the request is on its way.
function SwitchModes(waiting)
  SetWindowVisible("entry", not waiting)
  SetWindowVisible("submitconnect", waiting)
  SetWindowVisible("submiterror", false)
  SetWindowVisible("submiterrorok", false)
end

local function Send()
  SubmitToServer(GetLabel("nameedit"), GetLabel("accountedit"), GetLabel("passedit"), remember, gMedalsMode)
end

MakeDialog{
  SubmitWindow{ name = "submitdialog", x = 140, y = 130, w = 520, h = 340,
    Bitmap{ name = "board", x = 0, y = 0, image = "images/scores/dialog.png" },
    ScoreLabel("title", 0, 14, 520, 36, "SUBMIT_TITLE", 26, gScoreGold),
    ScoreLabel("score", 0, 50, 520, 28, "#", 18, gScoreGrey),
    Window{ name = "entry", x = 0, y = 80, w = 520, h = 260,
      ScoreLabel("namelabel", 30, 6, 190, 32, "SUBMIT_NAME", 18, gScoreWhite, left),
      Field("nameedit", 230, 6, false, true),
      ScoreLabel("accountlabel", 30, 50, 190, 32, "SUBMIT_ACCOUNT", 18, gScoreWhite, left),
      Field("accountedit", 230, 50),
      ScoreLabel("passlabel", 30, 94, 190, 32, "SUBMIT_PASSWORD", 18, gScoreWhite, left),
      Field("passedit", 230, 94, true),
      -- A check box with its label to the right; the box keeps its own state.
      Button{ name = "remember", x = 230, y = 134, type = kToggle,
        graphics = { "images/menu/check_off.png", "images/menu/check_on.png",
                     "images/menu/check_off_hover.png", "images/menu/check_on_hover.png" },
        sound = "BUTTON-CLICK",
        command = function() remember = GetButtonToggleState("remember") end },
      ScoreLabel("rememberlabel", 280, 138, 210, 32, "SUBMIT_REMEMBER", 16, gScoreGrey, left),
      ScoreButton("submittoserver", 30, 180, "SUBMIT_SEND", Send),
      ScoreButton("cancel", 270, 180, "SUBMIT_CANCEL", function() CloseWindow("cancel") end, true) },
    -- The waiting view; its Cancel stops waiting and brings the form back.
    -- Esc presses it, as Cancel on the entry view.
    Window{ name = "submitconnect", x = 0, y = 80, w = 520, h = 260,
      ScoreLabel("connecting", 0, 70, 520, 60, "SUBMIT_CONNECTING", 22, gScoreWhite),
      ScoreButton("stopwaiting", 150, 180, "SUBMIT_CANCEL", function() StopWaiting() end, true) },
    ScoreLabel("submiterror", 30, 100, 460, 140, "#", 18, gScoreWhite),
    -- The error view's way back: Esc presses it, as Cancel on the entry view.
    ScoreButton("submiterrorok", 150, 260, "SUBMIT_OK", function() SwitchModes(false) end, true),
  },
}

assert(loadstring(GetLuaServerSubmitSetupVars(gSubmitMedals == true)))()
remember = gRemember
-- Without a name used before, the name to show is the player's own.
if gNameEdit == "" then
  gNameEdit = GetCurrentUserName()
end
SetLabel("nameedit", gNameEdit)
SetLabel("accountedit", gAccountEdit)
SetLabel("passedit", gPassEdit)
if gMedalsMode then
  SetLabel("score", GetString("SUBMIT_MEDALS"))
else
  SetLabel("score", GetString("SUBMIT_SCORE", tostring(gEligibleScore)))
end
ShowRemember()
SetWindowVisible("submittoserver", gNameEdit ~= "" or gAccountEdit ~= "")
SwitchModes(false)
