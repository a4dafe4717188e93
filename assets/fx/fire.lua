-- The fire sparkle (charges, a bonus life, the clock and the goggles' hint):
-- flames that lick upward from the sparkle's path, yellow to deep orange.
-- While gActive is true the sparkle trails particles from where it flies
-- (dLocus); once the level screen clears gActive the last ones fade and the
-- effect reports that it is done.

if gActive == nil then gActive = true end
gRate = 120  -- particles a second while active
gLifetime = 0.45  -- seconds

SetNumParticles(96)
SetTexture("flame.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()

pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
pVelocity:Init(dUp * fRange(40, 90) + fVec(fRange(-20, 20), 0))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(fHsl(Color(fRange(0.02, 0.12), 1, 0.55, 1)))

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
