-- The script error box of this small game: the message only.
MakeDialog {
  Window { name = "ok_panel", w = 400, h = 100,
           Text { name = "ok_body", w = 400, h = 100, label = gDialogTable.body } },
}
