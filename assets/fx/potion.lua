-- The potion sparkle (chemical components): violet bubbles that rise
-- from the sparkle's path.
-- While gActive is true the sparkle trails particles from where it flies
-- (dLocus); once the level screen clears gActive the last ones fade and the
-- effect reports that it is done.

if gActive == nil then gActive = true end
gRate = 80  -- particles a second while active
gLifetime = 0.6  -- seconds

SetNumParticles(80)
SetTexture("bubble.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()

pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
pVelocity:Init(dUp * fRange(30, 70) + fVec(fRange(-10, 10), 0))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(fHsl(Color(fRange(0.74, 0.86), 0.9, 0.6, 1)))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fTimeScale(1))
pColor:Anim(fAlpha(pColor, fFade(pAge, 1, gLifetime, 0)))
Anim(fExpire(fLess(gLifetime, pAge)))

local trail = NewParticleGenerator()

function Update(dt)
  if gActive then
    CreateParticles(trail(gRate, dt * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
