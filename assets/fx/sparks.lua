-- A burst of sparks: one blast from a point, slowed by drag, each spark
-- fading from its own warm hue to nothing; the effect ends once the last
-- spark is gone.

gCentreX = gCentreX or 400
gCentreY = gCentreY or 300
gSparks = gSparks or 150
gLifetime = 0.8  -- seconds

SetNumParticles(gSparks)
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()

pPosition:Init(Vec2(gCentreX, gCentreY))
pVelocity:Init(f2dRadius(fRange(80, 260)))
pScale:Init(fRange(0.3, 0.9))
pColor:Init(fHsl(Color(fRange(0.02, 0.14), 1, 0.6, 1)))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity - fTimeScale(pVelocity * 1.5))
pAge:Anim(pAge + fTimeScale(1))
pColor:Anim(fAlpha(pColor, fFade(pAge, 1, gLifetime, 0)))
Anim(fExpire(fLess(gLifetime, pAge)))

local burst = true
local settled = NewTimeout(gLifetime)

function Update(dt)
  if burst then
    CreateParticles(gSparks)
    burst = false
  end
  if settled(dt) and GetParticleCount() == 0 then
    Done()
  end
end
