-- The tile sparkle (a cleared coloured tile): green squares scattered
-- along the sparkle's path.
-- While gActive is true the sparkle trails particles from where it flies
-- (dLocus); once the level screen clears gActive the last ones fade and the
-- effect reports that it is done.

if gActive == nil then gActive = true end
gRate = 70  -- particles a second while active
gLifetime = 0.5  -- seconds

SetNumParticles(64)
SetTexture("tile.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()

pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
pVelocity:Init(f2dRadius(fRange(20, 60)))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(fHsl(Color(fRange(0.28, 0.38), 0.9, 0.5, 1)))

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
