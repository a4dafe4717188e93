-- Asking the player: Ask(id) shows the popup of that id as a question and
-- waits in the screens' coroutine until a button closes it. It answers the
-- button's number (1 is yes, 2 cancels); a popup that does not exist counts
-- as a yes, so a missing question never blocks what was asked for.
function Ask(id)
  local ticket = AskPopup(id)
  if ticket == 0 then
    return 1
  end
  local answer = PopupAnswer(ticket)
  while answer >= 0 and answer < 2 do
    Pause(50)
    answer = PopupAnswer(ticket)
  end
  return answer - 1
end

-- The quit question ("quitconfirm"): true when the player answered yes. It
-- is asked once at a time: asked again while it is up, it answers false.
function AskToQuit()
  if gAskingToQuit then
    return false
  end
  gAskingToQuit = true
  local answer = Ask("quitconfirm")
  gAskingToQuit = false
  return answer == 1
end
