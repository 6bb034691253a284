scenelist = { { "Broken", "quest/broken/", "broken" } }
cursorlist = {}
