-- The particle effect library, run once in every new effect state. It turns
-- expressions on particle members into value tables and compiles them into
-- the effect's op streams through the engine's CompileParam.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

ValueMT = {}

-- A value table: an operation name and its operands.
function CreateValue(cmd, params)
  t = { cmd = cmd, params = params }
  setmetatable(t, ValueMT)
  return t
end

local function AddOperators(mt)
  mt.__lt = function(a, b) return CreateValue("lt", { a, b }) end
  mt.__le = function(a, b) return CreateValue("le", { a, b }) end
  mt.__add = function(a, b) return CreateValue("add", { a, b }) end
  mt.__sub = function(a, b) return CreateValue("sub", { a, b }) end
  mt.__div = function(a, b) return CreateValue("div", { a, b }) end
  mt.__mul = function(a, b) return CreateValue("mul", { a, b }) end
  mt.__unm = function(a) return CreateValue("unm", { a }) end
end

AddOperators(ValueMT)
ValueMT.__index = function(value, key)
  if type(key) == "number" then
    return CreateValue("vindex", { value, key })
  end
  return ValueMT[key]
end

-- Members (handles made by Allocate): the same operators, component reads
-- and the Init/Anim methods.
AddOperators(ParticleMemberMT)
ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    local base, size = GetParticleMemberParts(member)
    return CreateValue("index", { base, key })
  end
  return ParticleMemberMT[key]
end

function ParticleMemberMT.Init(member, value)
  local base, size = GetParticleMemberParts(member)
  CompileParam(CreateValue("assign", { value, base, size }))
  AccumulateInitStream()
end

function ParticleMemberMT.Anim(member, value)
  local base, size = GetParticleMemberParts(member)
  CompileParam(CreateValue("assign", { value, base, size }))
  AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

-- Statements such as fDebug(...) run with the animation.
function Init(statement)
  CompileParam(statement)
  AccumulateAnimStream()
end

function Anim(statement)
  CompileParam(statement)
  AccumulateAnimStream()
end

function CompileParameters(list)
  local sizes = {}
  for i = 1, table.getn(list) do
    sizes[i] = CompileParam(list[i])
  end
  return sizes
end

function Spawn(n)
  CreateParticles(n)
  if Create then Create() end
end

function Value(x) return setmetatable({ x }, ValueMT) end
function Vec2(x, y) return setmetatable({ x, y }, ValueMT) end
function Vec3(x, y, z) return setmetatable({ x, y, z }, ValueMT) end
function Color(r, g, b, a) return setmetatable({ r, g, b, a }, ValueMT) end

function SetBlendMode(mode) SetRendererOption1(kBlendMode, mode) end
function SetTexture(file) _SetTexture(file) end

-- A spawner: called with (rate per second, elapsed milliseconds), it
-- answers how many particles are due.
function NewParticleGenerator()
  local accumulated = 0
  return function(rate, milliseconds)
    accumulated = accumulated + milliseconds
    local count = math.floor(accumulated / 1000 * rate)
    if rate > 0 then
      accumulated = accumulated - math.floor(count * 1000 / rate)
    end
    return count
  end
end

-- A timer: called with the elapsed seconds, true once the duration ran out.
function NewTimeout(seconds)
  local remaining = seconds
  return function(elapsed)
    if remaining < 0 then return true end
    remaining = remaining - elapsed
    return false
  end
end

function RequireVelocity()
  if not pVelocity then pVelocity = Allocate(2) end
end

function SetUpGravity(a)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, a)))
end

function Update() end

-- The effect editor's controls; in the game each gives its default.
function GUI_Slider(name, default) return default end
function GUI_Texture(name, default) return default end
function GUI_Select(name, default) return default end
function GUI_PickTexture(name, default) return default end
function GUI_ColorPick(name, r, g, b, a) return r, g, b, a end
