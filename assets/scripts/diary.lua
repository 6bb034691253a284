-- The diary: a page that slides in from the left listing the entries of
-- gDiary (a tDiary the main script keeps), newest last. A banner drops in
-- from the top and, when it has landed, says how many entries there are.
-- Close (or Escape) slides the page out again.
local kInk = Color(70, 40, 20)
local kLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }

local page = {
  name = "diary_page", x = 140, y = 90, w = 520, h = 420,
  Bitmap { name = "diary_back", image = "dialogs/diary_panel.png", alpha = true },
}
local entries = {}
if gDiary ~= nil then
  entries = gDiary:GetDiaryEntries()
  gDiary:MarkDiaryRead()
end
for i = 1, table.getn(entries) do
  local e = entries[i]
  table.insert(page, Text { name = "diary_entry_" .. i, x = 30, y = 60 + (i - 1) * 52, w = 460, h = 24,
                            label = "#" .. e[2], font = { "fonts/serif.mvec", 20, kInk } })
  table.insert(page, Text { name = "diary_note_" .. i, x = 46, y = 84 + (i - 1) * 52, w = 444, h = 22,
                            label = "#" .. e[3], font = { "fonts/default.mvec", 15, kInk } })
end
if table.getn(entries) == 0 then
  table.insert(page, Text { name = "diary_empty", x = 30, y = 60, w = 460, h = 24, label = "#Nothing written yet.",
                            font = { "fonts/serif.mvec", 20, kInk } })
end
table.insert(page, Text { name = "diary_hint", x = 30, y = 330, w = 460, h = 24, label = "#",
                          font = { "fonts/default.mvec", 15, kInk }, flags = kHAlignCenter })
table.insert(page, Button { name = "diary_close", x = kCenter, y = 366, graphics = kLooks, scale = 0.8, cancel = true,
                            command = function() PostMessage(CreateNamedMessage(kGeneric, "startclose")) end,
                            Text { name = "label", w = kMax, h = kMax, label = "#Close",
                                   font = { "fonts/default.mvec", 16, Color(255, 244, 220) },
                                   flags = kHAlignCenter + kVAlignCenter } })

MakeDialog {
  tTransitionWindow {
    name = "transition", w = 800, h = 600, speed_in = 20, accel_in = 4, speed_out = 20, accel_out = 4,
    Window(page),
    tAnimatedWindow {
      name = "diary_ribbon", x = 240, y = -60, w = 320, h = 44, desired_x = 240, desired_y = 70, speed = 1,
      accel = 0.4,
      on_finish = "SetLabel('diary_hint', '" .. table.getn(entries) .. " entries')",
      Bitmap { name = "ribbon_back", image = "dialogs/ribbon.png", alpha = true },
      Text { name = "ribbon_text", w = kMax, h = kMax, label = "#My diary",
             font = { "fonts/serif.mvec", 22, Color(255, 236, 200) }, flags = kHAlignCenter + kVAlignCenter },
    },
  },
}
