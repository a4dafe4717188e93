-- The briefing of the current plan: its slides from data/planslides.xml,
-- typed into "plantext" while the host Wren talks and the villain's face
-- lives. "continue" (it reads "Skip" until the last slide) leads on to the
-- plan screen. A line stays until a reader taking "readms" a character has
-- read it; a click on the briefing shows it whole, or moves on.
dofile("scripts/screenkit.lua")

local ink = { 0.9, 0.95, 1, 1 }

local function Talk(n)
  return { key = "talking" .. n .. "a", texture = "images/briefing/wren_talk.xml", animation = "talk" .. n }
end

local function Idle(n)
  return { key = "idle" .. n .. "a", texture = "images/briefing/wren_idle.xml", animation = "idle" .. n }
end

MakeDialog{
  PlanMenu{ name = "briefing", x = 0, y = 0, w = 800, h = 600, textspeed = 24, readms = 70,
    Bitmap{ name = "room", x = 0, y = 0, image = "images/briefing/background.png" },
    Bitmap{ name = "projection", x = 300, y = 60, image = "images/briefing/projection.png" },
    AnimSprite{ name = "slide", x = 320, y = 80, animations = {
        { key = "static", texture = "images/briefing/static.xml", animation = "static", next = "idle" } } },
    AnimSprite{ name = "wren", x = 30, y = 250, animations = {
        { key = "rest", texture = "images/briefing/wren_idle.xml", animation = "rest", default = "1" },
        Idle(1), Idle(2), Idle(3),
        Talk(1), Talk(2), Talk(3), Talk(4), Talk(5), Talk(6), Talk(7), Talk(8) } },
    VxmCharacter{ name = "vxmcharacter", x = 600, y = 300, w = 180, h = 200,
      AnimSprite{ name = "face", animations = {
          { key = "front", texture = "images/vxm/face.xml", animation = "front", default = "1" },
          { key = "side", texture = "images/vxm/face.xml", animation = "side" } } },
      AnimSprite{ name = "eyes", animations = {
          { key = "idle", texture = "images/vxm/eyes.xml", animation = "idle", default = "1" },
          { key = "blink", texture = "images/vxm/eyes.xml", animation = "blink" } } },
      AnimSprite{ name = "eyebrows", animations = {
          { key = "normal", texture = "images/vxm/eyebrows.xml", animation = "normal", default = "1" },
          { key = "raised", texture = "images/vxm/eyebrows.xml", animation = "raised" },
          { key = "off", texture = "images/vxm/eyebrows.xml", animation = "off" } } },
      AnimSprite{ name = "mouth", animations = {
          { key = "talk", texture = "images/vxm/mouth.xml", animation = "talk", default = "1" } } },
      AnimSprite{ name = "hands", animations = {
          { key = "rest", texture = "images/vxm/hands.xml", animation = "rest", default = "1" },
          { key = "wiggle", texture = "images/vxm/hands.xml", animation = "wiggle" } } },
      AnimSprite{ name = "glitch", animations = {
          { key = "none", texture = "images/vxm/glitch.xml", animation = "none", default = "1" },
          { key = "glitch", texture = "images/vxm/glitch.xml", animation = "glitch1" },
          { key = "glitch2", texture = "images/vxm/glitch.xml", animation = "glitch2" },
          { key = "glitch3", texture = "images/vxm/glitch.xml", animation = "glitch3" },
          { key = "glitch4", texture = "images/vxm/glitch.xml", animation = "glitch4" } } },
    },
    Text{ name = "plantext", x = 60, y = 470, w = 520, h = 100, flags = kHAlignLeft + kVAlignTop,
      label = "#", font = { "__DEFAULT", 20, ink } },
    MapButton("continue", 610, 530, "skip", function() SwapToModal("scripts/planscreen.lua") end),
  },
}
