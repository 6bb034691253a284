-- The title screen: the first thing the game shows. Every control answers:
-- the status line at the bottom says what happened.
local kLabelFont = { "fonts/default.mvec", 18, Color(255, 244, 220) }
local kSmallFont = { "fonts/default.mvec", 16, Color(235, 225, 250) }
local kPushLooks = { "title/button_idle.png", "title/button_down.png", "title/button_hover.png" }
local kCheckLooks = { "title/check_off.png", "title/check_on.png", "title/check_off_hover.png",
                      "title/check_on_hover.png" }
local kRadioLooks = { "title/radio_off.png", "title/radio_on.png", "title/radio_off_hover.png",
                      "title/radio_on_hover.png" }

-- A push button 160 x 40 with its label.
local function PushButton(t)
  t.graphics = kPushLooks
  t.sound = "title/click.ogg"
  t.rolloversound = "title/rollover.ogg"
  table.insert(t, Text { name = "label", w = kMax, h = kMax, label = t.text, font = kLabelFont,
                         flags = kPushButtonAlignment })
  return Button(t)
end

-- A toggle or radio button with its label right of the box.
local function ChoiceButton(t, looks, kind, width)
  t.type = kind
  t.graphics = looks
  t.sound = "title/click.ogg"
  table.insert(t, Text { name = "label", x = 34, w = width - 38, h = kMax, label = t.text, font = kSmallFont,
                         flags = kVAlignCenter })
  return Button(t)
end

MakeDialog {
  Window {
    name = "title_panel", w = 800, h = 600,
    Bitmap { name = "background", image = "title/background.png", autoscale = true },
    -- Particle effects, under the controls made after them: embers rising
    -- from the lantern (which bursts into sparks when pressed), and a
    -- glimmer in the corner that bursts where it is clicked.
    TFXWindow { name = "title_embers", x = 20, y = 120, w = 260, h = 400, fx = "fx/embers.lua",
                posx = 130, posy = 272 },
    TFXWindow { name = "title_sparkle", x = 620, y = 10, w = 170, h = 150, fx = "fx/sparkler.lua",
                posx = 85, posy = 70 },
    Text { name = "title", x = kCenter, y = 24, w = 600, h = 90, label = "title_name",
           font = { "fonts/serif.mvec", 72, Color(255, 228, 150) }, flags = kHAlignCenter + kVAlignCenter },
    Text { name = "subtitle", x = kCenter, y = 108, w = 600, h = 30,
           label = "title_subtitle", font = kSmallFont, flags = kHAlignCenter },

    PushButton { name = "start", x = 70, y = 180, text = "title_start", default = true },
    PushButton { name = "about", x = 70, y = 236, text = "title_about" },
    PushButton { name = "quit", x = 70, y = 292, text = "title_quit", close = true },
    PushButton { name = "walkdemo", x = 70, y = 462, text = "title_walkdemo" },
    PushButton { name = "resume", x = 250, y = 462, text = "title_resume" },
    PushButton { name = "credits", x = 430, y = 462, text = "title_credits" },
    PushButton { name = "diary", x = 610, y = 462, text = "title_diary" },
    Button { name = "lantern", x = 118, y = 360, graphics = { "title/round_idle.png", "title/round_down.png",
             "title/round_hover.png" }, mask = "title/round_mask.png", sound = "title/click.ogg",
             rolloversound = "title/rollover.ogg" },
    Text { name = "lanternhint", x = 40, y = 430, w = 220, h = 24, label = "title_lanternhint",
           font = kSmallFont, flags = kHAlignCenter },

    Text { name = "settingshead", x = 300, y = 176, w = 200, h = 24, label = "title_settings", font = kLabelFont },
    ChoiceButton({ name = "music", x = 300, y = 204, text = "title_music", on = true }, kCheckLooks, kToggle, 200),
    Text { name = "pacehead", x = 300, y = 246, w = 200, h = 24, label = "title_pace", font = kLabelFont },
    BeginGroup(),
    ChoiceButton({ name = "pace_slow", x = 300, y = 274, text = "title_slow" }, kRadioLooks, kRadio, 130),
    ChoiceButton({ name = "pace_steady", x = 300, y = 310, text = "title_steady", on = true }, kRadioLooks, kRadio, 130),
    ChoiceButton({ name = "pace_quick", x = 300, y = 346, text = "title_quick" }, kRadioLooks, kRadio, 130),
    Text { name = "volumehead", x = 300, y = 392, w = 200, h = 24, label = "title_volume", font = kLabelFont },
    TSlider { name = "volume", x = 300, y = 420, w = 200, h = 20, railtop = "title/rail_end.png",
              railmid = "title/rail_mid.png", railbot = "title/rail_end.png", sliderimage = "title/thumb.png",
              sliderrollimage = "title/thumb_hover.png", value = 0.5 },

    Text { name = "namehead", x = 540, y = 176, w = 230, h = 24, label = "title_yourname", font = kLabelFont },
    Bitmap { name = "namefield", x = 540, y = 204, image = "title/field.png", alpha = true },
    TextEdit { name = "playername", x = 548, y = 205, w = 216, h = 28, length = 16, utf8 = true,
               font = kLabelFont, flags = kVAlignCenter },
    Text { name = "passhead", x = 540, y = 246, w = 230, h = 24, label = "title_secret", font = kLabelFont },
    Bitmap { name = "passfield", x = 540, y = 274, image = "title/field.png", alpha = true },
    TextEdit { name = "secret", x = 548, y = 275, w = 216, h = 28, length = 12, password = true, ignore = " ",
               font = kLabelFont, flags = kVAlignCenter },
    Text { name = "storylink", x = 540, y = 320, w = 240, h = 60, font = kSmallFont,
           label = "title_storylink" },
    Text { name = "keyshint", x = 540, y = 384, w = 240, h = 60, font = kSmallFont,
           label = "title_keys" },

    -- The settings dialogs: options and the player chooser.
    PushButton { name = "options", x = 20, y = 16, text = "title_options" },
    PushButton { name = "player", x = 20, y = 64, text = "title_player" },

    Text { name = "status", x = kCenter, y = 520, w = 720, h = 40, font = kLabelFont, flags = kHAlignCenter + kVAlignCenter,
           label = "title_welcome" },
  },
}
RegisterHotkey("@S", "start")
RegisterHotkey("@A", "about")
RegisterHotkey("@Q", "quit")
RegisterHotkey("@W", "walkdemo")
RegisterHotkey("@R", "resume")
RegisterHotkey("@C", "credits")
RegisterHotkey("@D", "diary")
RegisterHotkey("@O", "options")
RegisterHotkey("@P", "player")

-- Resume is offered while the player's saved game has a scene to go back to.
ShowResume()
