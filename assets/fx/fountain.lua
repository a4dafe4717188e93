-- A fountain: drops leave a nozzle at the bottom of the screen, rise, fall
-- back under gravity and fade; a drop that reaches the ground is gone.
-- The globals below may be set before Load to move or size the fountain.

gNozzleX = gNozzleX or 400
gNozzleY = gNozzleY or 560
gRate = gRate or 400         -- drops per second
gGround = gGround or 600
gLifetime = 3  -- seconds

SetNumParticles(gCapacity or 2000)
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
SetUpGravity(400)

pPosition:Init(Vec2(gNozzleX, gNozzleY))
pVelocity:Init(fVec(fRange(-70, 70), fRange(-480, -360)))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(Color(0.45, 0.7, 1.0, 1.0))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fTimeScale(1))
pColor:Anim(fAlpha(pColor, fFade(pAge, 1, gLifetime, 0)))
Anim(fExpire(fLess(gGround, pPosition[2])))
Anim(fExpire(fLess(gLifetime, pAge)))

local drops = NewParticleGenerator()

function Update(dt)
  CreateParticles(drops(gRate, dt * 1000))
end
