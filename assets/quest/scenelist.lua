-- The scenes of the game: label, folder, scene name.
scenelist = {
  { "Walk demo", "quest/walkdemo/", "walkdemo" },
}
