-- The leaves sparkle (monster components): green leaves that drift
-- away from the sparkle's path and sink slowly.
-- While gActive is true the sparkle trails particles from where it flies
-- (dLocus); once the level screen clears gActive the last ones fade and the
-- effect reports that it is done.

if gActive == nil then gActive = true end
gRate = 50  -- particles a second while active
gLifetime = 0.8  -- seconds

SetNumParticles(64)
SetTexture("leaf.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()
SetUpGravity(40)
pUp:Init(f2dRadius(1))
pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
pVelocity:Init(fVec(fRange(-30, 30), fRange(-10, 20)))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(fHsl(Color(fRange(0.22, 0.34), 0.8, 0.45, 1)))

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
