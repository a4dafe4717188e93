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

-- A question about quitting: the game's ("quitconfirm") unless another id
-- is given (the level's "leavelevel"); true when the player answered yes.
-- One is asked at a time: asked again while one is up, it answers false.
function AskToQuit(id)
  if gAskingToQuit then
    return false
  end
  gAskingToQuit = true
  local answer = Ask(id or "quitconfirm")
  gAskingToQuit = false
  return answer == 1
end
