MakeDialog { Window { name = "half_built", w = 100, h = 100 } }
local nothing = nil
nothing.field = 1
