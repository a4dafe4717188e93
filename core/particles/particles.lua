-- The particle script library: the vocabulary of effect scripts. Arithmetic
-- on values and particle members builds expression tables, which Init and
-- Anim compile into the system's init and anim streams. Runs in every new
-- particle system after the host functions exist (ParticleMemberMT, the node
-- functions such as fTimeScale, CompileParam, Allocate ...).

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}

function CreateValue(name, args)
  t = { cmd = name, params = args }
  setmetatable(t, ValueMT)
  return t
end

-- The operator entries shared by values and members. Lua 5.1 hands __unm
-- its operand twice, so the unary minus keeps only the first.
local function AddOperators(mt)
  mt.__lt = function(...) return CreateValue("lt", {...}) end
  mt.__le = function(...) return CreateValue("le", {...}) end
  mt.__add = function(...) return CreateValue("add", {...}) end
  mt.__sub = function(...) return CreateValue("sub", {...}) end
  mt.__div = function(...) return CreateValue("div", {...}) end
  mt.__mul = function(...) return CreateValue("mul", {...}) end
  mt.__unm = function(a) return CreateValue("unm", {a}) end
end

AddOperators(ValueMT)
ValueMT.__index = function(value, key)
  if type(key) == "number" then
    return CreateValue("vindex", {value, key})
  end
  return ValueMT[key]
end

AddOperators(ParticleMemberMT)
ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    base, size = GetParticleMemberParts(member)
    return CreateValue("index", {base, key})
  end
  return ParticleMemberMT[key]
end

function ParticleMemberMT.Init(member, p)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {p, base, size})})
  AccumulateInitStream()
end

function ParticleMemberMT.Anim(member, p)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {p, base, size})})
  AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

function Init(statement)
  CompileParameters({statement})
  AccumulateInitStream()
end

function Anim(statement)
  CompileParameters({statement})
  AccumulateAnimStream()
end

function CompileParameters(list)
  sizes = {}
  for i = 1, #list do
    sizes[i] = CompileParam(list[i])
  end
  return sizes
end

function Spawn(num)
  CreateParticles(num)
  Create()
end

function Value(x) return setmetatable({x}, ValueMT) end
function Vec2(x, y) return setmetatable({x, y}, ValueMT) end
function Vec3(x, y, z) return setmetatable({x, y, z}, ValueMT) end
function Color(r, g, b, a) return setmetatable({r, g, b, a}, ValueMT) end

function SetBlendMode(mode)
  SetRendererOption1(kBlendMode, mode)
end

-- A spawn-rate function (particles per second, milliseconds) that carries
-- the remainder between calls. A rate of zero (or less) spawns nothing and
-- leaves the carry alone, rather than dividing by zero into a NaN that
-- would stop the generator for good.
function NewParticleGenerator()
  local accumulator = 0
  local generator = function(pps, ms)
    if not (pps > 0) then
      return 0
    end
    accumulator = accumulator + ms
    local n = math.floor(accumulator / 1000 * pps)
    accumulator = accumulator - math.floor(n * 1000 / pps)
    return n
  end
  ParticlesPerSecond = generator
  return generator
end

-- True on the first call after the duration has run out.
function NewTimeout(seconds)
  local remaining = seconds
  return function(dt)
    if remaining < 0 then
      return true
    end
    remaining = remaining - dt
    return false
  end
end

function SetTexture(texture)
  _SetTexture(texture)
end

function RequireVelocity()
  if not pVelocity then
    pVelocity = Allocate(2)
  end
end

function SetUpGravity(accel)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update()
end

-- A sparkle's trail, the whole of a sparkle script. While the global gActive
-- is true (the game clears it when the sparkle lands) particles spill from
-- where the sparkle flies (dLocus), gRate a second, each fading to nothing
-- over gLifetime seconds; once gActive is false and the last one is gone the
-- effect reports that it is done. The sparkle names its texture, capacity,
-- rate, lifetime, starting velocity and colour; gravity (pixels a second
-- squared, downward) and tumble (each particle turned at random) are
-- optional.
function SparkleTrail(sparkle)
  if gActive == nil then gActive = true end
  gRate = sparkle.rate
  gLifetime = sparkle.lifetime

  SetNumParticles(sparkle.capacity)
  SetTexture(sparkle.texture)
  SetBlendMode(kBlendAdditiveAlpha)

  pAge = Allocate(1)
  RequireVelocity()
  if sparkle.gravity then
    SetUpGravity(sparkle.gravity)
  end
  if sparkle.tumble then
    pUp:Init(f2dRadius(1))
  end
  pPosition:Init(dLocus + fVec(fRange(-5, 5), fRange(-5, 5)))
  pVelocity:Init(sparkle.velocity)
  pScale:Init(fRange(0.6, 1.2))
  pColor:Init(sparkle.colour)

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
end

-- Hooks of the effect editor: outside it each answers its default.
function GUI_Slider(default) return default end
function GUI_Texture(default) return default end
function GUI_Select(default) return default end
function GUI_PickTexture(default) return default end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
function GUI_Graph(t) return t end
