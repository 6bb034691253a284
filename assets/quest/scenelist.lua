-- The scenes of the game: label, folder, scene name. A new game starts in
-- the first.
scenelist = {
  { "The garden", "quest/garden/", "garden" },
  { "The shed", "quest/garden/", "shed" },
  { "Walk demo", "quest/walkdemo/", "walkdemo" },
}

-- The game's named cursors: name, picture base (".sw" and ".hw" are
-- appended), hot-spot x and y.
cursorlist = {
  { "cursor", "cursor/arrow", 1, 1 },
  { "cursor_inactive", "cursor/inactive", 1, 1 },
  { "cursor_object", "cursor/object", 1, 1 },
}
