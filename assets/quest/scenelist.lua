-- The scenes of the game: label, folder, scene name.
scenelist = {
  { "Walk demo", "quest/walkdemo/", "walkdemo" },
  { "Garden", "quest/garden/", "garden" },
  { "Shed", "quest/garden/", "shed" },
}

-- The game's named cursors: name, picture base (".sw" and ".hw" are
-- appended), hot-spot x and y.
cursorlist = {
  { "cursor", "cursor/arrow", 1, 1 },
  { "cursor_inactive", "cursor/inactive", 1, 1 },
  { "cursor_object", "cursor/object", 1, 1 },
}
