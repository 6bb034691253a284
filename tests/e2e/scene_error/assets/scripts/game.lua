MakeDialog { Window { name = "scene_panel", w = 800, h = 600,
                      TGame { name = "game", w = 800, h = 600, scene = "broken" } } }
