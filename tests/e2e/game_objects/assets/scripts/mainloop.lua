-- Game objects from the main script: a mesh from Factory, enumerations,
-- Color8888, an unknown class and a method called without its object.
local mesh = Factory("tMesh")
local nothing = Factory("tNowhere")
local c = Color8888(255, 0, 0, 255)
local kind = getmetatable(mesh) == vtable.tMesh and "tMesh" or "other"
SetDefaultInventoryWindowText("dir " .. DIR.NW .. " flag " .. AFLAG.AFLAG_FIXED_SCREEN .. " red " ..
                              (c.r == 1 and c.g == 0 and "ok" or "bad") .. " mesh " .. kind ..
                              " label '" .. mesh:FindVertLabel("a") .. "' nothing " .. tostring(nothing))
-- Dot instead of colon: the method gets a string as its object.
mesh.FindVertLabel("start")
