-- The gears sparkle (mechanical components): little steel cogs that
-- tumble out of the sparkle's path and drop.
-- While gActive is true the sparkle trails particles from where it flies
-- (dLocus); once the level screen clears gActive the last ones fade and the
-- effect reports that it is done.

if gActive == nil then gActive = true end
gRate = 60  -- particles a second while active
gLifetime = 0.6  -- seconds

SetNumParticles(64)
SetTexture("gear.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
RequireVelocity()
SetUpGravity(150)
pUp:Init(f2dRadius(1))
pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
pVelocity:Init(f2dRadius(fRange(30, 80)))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(Color(0.75, 0.78, 0.85, 1))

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
