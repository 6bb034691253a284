/*
 * Lays out marked-up text into lines of glyph runs. Layouter reads the string once: tags change a
 * copied style, and characters become glyphs at quarter-pixel pen positions in runs that share one
 * style. Spaces and soft hyphens are remembered as break candidates with a snapshot of the line
 * and style. When a glyph would pass the box width, the line is cut back to the later candidate
 * and reading resumes there. EndLine measures each finished line from its runs' fonts, and Place
 * stacks the lines and offsets each by its alignment.
 */
#include "gfx/text/text_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/text_markup.h"

namespace {

// Code points compared against ReadTextChar's result; the soft hyphen draws nothing unless a line
// breaks at it.
constexpr uint32_t kSpace = 32, kNewline = 10, kSoftHyphen = 173;

// Attribute numbers are read like atoi but kept within `lo`..`hi`, so that
// absurd values in text cannot overflow the layout's arithmetic.
int TagNumber(const std::string& value, long lo, long hi) {
  // Non-numeric text gives 0; for example, "99999" with hi 400 gives 400.
  long v = std::strtol(value.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp(v, lo, hi));
}
constexpr long kMaxFontSize = 400;      // pixels: most of the 800 × 600 screen
constexpr long kMaxTagPixels = 100000;  // tab positions, break padding, outline widths

struct FontEntry {
  std::string face;
  int size = 16;
  uint32_t color = 0xFFFFFFFF, linkColor = 0xFFFFFFFF, linkHoverColor = 0xFFFFFFFF;
};

// Everything the markup changes; copied at break candidates so that text
// after a break is read again with the style it had there.
struct Style {
  std::vector<FontEntry> fonts;  // bottom first; the bottom plus 32 pushes
  std::vector<int> alignments;   // bottom first
  uint32_t color = 0xFFFFFFFF;
  bool bold = false, italic = false, underline = false;
  std::string linkId;
  uint32_t linkColor = 0, linkHoverColor = 0;
  int outlineWidth = 0;
  uint32_t outlineColor = 0xFF000000;
};

struct Candidate {
  bool valid = false;
  size_t pos = 0;        // where the next line starts
  size_t runCount = 0;   // runs kept on this line
  size_t glyphCount = 0; // glyphs kept in the last kept run
  float width = 0;       // the line's width up to the break, quarter pixels
  Style style;
};

class Layouter {
 public:
  Layouter(const std::string& text, const TTextLayoutParams& params)
      : text_(text), params_(params), utf8_(GetSettingFlag("utf8mode")), legacyWrap_(LegacyLineWrapEnabled()) {
    // The bottom entries come from the params; the pops below never remove them.
    style_.fonts.push_back({params.face, params.size, params.color, params.linkColor, params.linkHoverColor});
    style_.alignments.push_back(params.alignment & 3);
    style_.color = params.color;
    defaultFont_ = GetFont(kDefaultFontFile);
    RefreshFont();
  }

  TTextLayout Run() {
    size_t pos = 0;
    while (pos < text_.size()) {
      size_t start = pos;
      // A backslash makes the next character text even if it is '<' or another backslash; a
      // trailing backslash is read as itself.
      if (text_[pos] == '\\' && pos + 1 < text_.size()) {
        ++pos;  // the next character is literal, never a tag
      } else if (text_[pos] == '<') {
        // A '<' with no later '>' falls through and is laid out as a character.
        size_t close = text_.find('>', pos + 1);
        if (close != std::string::npos) {
          pos = Tag(NormalizeTag(std::string_view(text_).substr(pos + 1, close - pos - 1)), start, close + 1);
          continue;
        }
      }
      uint32_t code = ReadTextChar(text_, pos, utf8_);
      pos = Char(code, start, pos);
    }
    // Flushes the last line only if it has content, so text ending in a newline gains no empty
    // trailing line.
    if (lineHasGlyph_ || pen_ > 0) EndLine(0);
    Place();
    return std::move(out_);
  }

 private:
  void RefreshFont() {
    const FontEntry& top = style_.fonts.back();
    font_ = GetFont(top.face);
    // With no font, scale_ is 0 and Char skips every character after logging once.
    scale_ = font_ ? font_->LayoutScale(static_cast<float>(top.size)) : 0.0f;
  }

  // Handles one tag; returns where reading goes on.
  size_t Tag(const std::string& tag, size_t start, size_t next) {
    // Tags are matched by prefix, so "br" has to be tested before "b".
    auto is = [&](const char* name) { return tag.rfind(name, 0) == 0; };
    std::string value;
    if (is("br")) {
      // pad adds pixels below the line; a missing pad adds none.
      EndLine(FindTagAttribute(tag, "pad", value) ? TagNumber(value, 0, kMaxTagPixels) : 0);
    } else if (is("/p")) {
      EndLine(0);
    } else if (is("a")) {
      // The id is kept as written: a text window presses the button of
      // that name.
      style_.linkId = FindTagAttribute(tag, "id", value) ? value : std::string();
      // A color attribute colours both the text and the link; otherwise the link takes the top
      // font's link colour.
      uint32_t c;
      if (FindTagAttribute(tag, "color", value) && ParseRgbColor(value, c)) {
        style_.color = c;
        style_.linkColor = c;
      } else {
        style_.linkColor = style_.fonts.back().linkColor;
      }
      style_.linkHoverColor = style_.fonts.back().linkHoverColor;
      // Closing the run makes the next glyph open a new run that carries the changed style; the
      // same step follows every style tag.
      runOpen_ = false;
    } else if (is("/a")) {
      style_.linkId.clear();
      style_.color = style_.fonts.back().color;
      runOpen_ = false;
    } else if (is("b") || is("/b") || is("i") || is("/i") || is("u") || is("/u")) {
      bool on = tag[0] != '/';
      char which = on ? tag[0] : tag[1];
      (which == 'b' ? style_.bold : which == 'i' ? style_.italic : style_.underline) = on;
      runOpen_ = false;
    } else if (is("cursor")) {
      // The line being built is not pushed yet, so its index equals the current line count;
      // caretPos_ lets BreakAt drop the caret if a break moves this text.
      out_.caretLine = static_cast<int>(out_.lines.size());
      out_.caretX = pen_ / 4.0f;
      caretPos_ = start;
    } else if (is("center") || is("left") || is("right")) {
      EndLineIfUsed();
      // Pushes beyond kTextStackDepth are ignored, while each closing tag still pops one entry
      // down to the bottom.
      if (style_.alignments.size() < kTextStackDepth)
        style_.alignments.push_back(is("center") ? kHAlignCenter : is("left") ? kHAlignLeft : kHAlignRight);
    } else if (is("/center") || is("/left") || is("/right")) {
      EndLineIfUsed();
      if (style_.alignments.size() > 1) style_.alignments.pop_back();
    } else if (is("font")) {
      // The stack holds the bottom entry plus at most kTextStackDepth pushes; a font tag beyond
      // that changes no style.
      if (style_.fonts.size() <= kTextStackDepth) {
        FontEntry entry = style_.fonts.back();
        // A size of 0 or a non-numeric size leaves the inherited size.
        if (FindTagAttribute(tag, "size", value) && TagNumber(value, 0, kMaxFontSize) > 0)
          entry.size = TagNumber(value, 0, kMaxFontSize);
        uint32_t c;
        if (FindTagAttribute(tag, "color", value) && ParseFontColor(value, c)) entry.color = c;
        if (FindTagAttribute(tag, "face", value)) entry.face = value;
        style_.fonts.push_back(entry);
        style_.color = entry.color;
        RefreshFont();
      }
      runOpen_ = false;
    } else if (is("/font")) {
      if (style_.fonts.size() > 1) style_.fonts.pop_back();
      style_.color = style_.fonts.back().color;
      RefreshFont();
      runOpen_ = false;
    } else if (is("outline")) {
      uint32_t c;
      if (FindTagAttribute(tag, "color", value) && ParseRgbColor(value, c)) style_.outlineColor = c;
      // An outline tag without a size gets width 2.
      style_.outlineWidth = FindTagAttribute(tag, "size", value) ? TagNumber(value, 0, kMaxTagPixels) : 2;
      runOpen_ = false;
    } else if (is("/outline")) {
      style_.outlineWidth = 0;
      runOpen_ = false;
    } else if (is("tab")) {
      if (FindTagAttribute(tag, "pos", value)) {
        tabPos_ = TagNumber(value, 0, kMaxTagPixels);
        // The tab sets the pen absolutely in quarter pixels, so it can also move it left; the
        // position is stored for the next run, and a tab without pos does nothing.
        pen_ = static_cast<float>(tabPos_) * 4.0f;
        giveBack_ = 0;
        runOpen_ = false;
      }
    }
    return next;
  }

  // Handles one character; returns where reading goes on (which is earlier
  // when the line broke at a candidate).
  size_t Char(uint32_t code, size_t start, size_t next) {
    // A newline always ends the line, even an empty one, which gives a blank line.
    if (code == kNewline) {
      EndLine(0);
      return next;
    }
    if (code == kSoftHyphen) {
      // A soft hyphen only records a candidate; it places no glyph.
      Remember(hyphen_, next, pen_);
      return next;
    }
    if (!font_) {
      if (!reportedMissing_) Log("ERROR: FONT missing in text when attempting to render string %s.", text_.c_str());
      reportedMissing_ = true;
      return next;
    }
    const TVectorFont* font = font_.get();
    float scale = scale_;
    int glyph = font->FindGlyph(code);
    // Glyphs missing from the current font come from the default font at the current size.
    if (glyph < 0 && defaultFont_) {
      glyph = defaultFont_->FindGlyph(code);
      font = defaultFont_.get();
      scale = defaultFont_->LayoutScale(static_cast<float>(style_.fonts.back().size));
    }
    if (glyph < 0) return next;  // in neither font: skipped

    const TGlyphRecord& g = font->Glyph(glyph);
    const float s = scale * font->Shrink(glyph) / 128.0f;
    // giveBack_ is the previous glyph's ink past its advance. For example, with advance 100, xMax
    // 120 and s 0.5, the pen moves 60 and the next glyph starts 10 back, at 50.
    float x = pen_ - giveBack_;
    // The first glyph's ink starts one pixel in from the line's start.
    if (!lineHasGlyph_ && pen_ == 0) x = 4.0f - g.xMin * s;
    float after = x + std::max(g.advance, g.xMax) * s;
    float giveBack = g.xMax > g.advance ? (g.xMax - g.advance) * s : 0.0f;

    // A space never breaks the line itself: it becomes the break candidate.
    const float limit = params_.boxWidth * 4.0f;
    // A margin of (2·outline + 1) pixels is kept. For example, box width 200 gives a limit of 800;
    // with outline 2, a glyph ending past 780 breaks.
    if (code != kSpace && params_.boxWidth > 0 && after + (2.0f * style_.outlineWidth + 1.0f) * 4.0f > limit) {
      // Takes the candidate nearer the overflow: the hyphen only if it lies after the space.
      const Candidate* best = hyphen_.valid && (!space_.valid || hyphen_.pos > space_.pos) ? &hyphen_
                              : space_.valid                                           ? &space_
                                                                                       : nullptr;
      if (best) return BreakAt(*best, best == &hyphen_);
      if (lineHasGlyph_) {
        // The legacy wrap keeps the overflowing glyph on this line and breaks after it.
        if (legacyWrap_) {
          Push(font, glyph, x, scale * font->Shrink(glyph), after, giveBack, start, next);
          EndLine(0);
          return next;
        }
        // The line is now empty, so the re-read character cannot break again and the loop moves
        // on.
        EndLine(0);
        return start;  // the character starts the next line
      }
    }
    // Recorded before the space is pushed, so a break here leaves the space off both lines.
    if (code == kSpace) Remember(space_, next, pen_);
    Push(font, glyph, x, scale * font->Shrink(glyph), after, giveBack, start, next);
    return next;
  }

  void Push(const TVectorFont* font, int glyph, float x, float scale, float after, float giveBack, size_t start,
            size_t next) {
    if (!runOpen_) OpenRun(start);
    TTextRun& run = line_.runs.back();
    run.glyphs.push_back({font, glyph, x, scale});
    run.end = next;
    // The pen includes the glyph's overhang; the next glyph takes it back through giveBack_.
    pen_ = after;
    giveBack_ = giveBack;
    run.endX = pen_;
    lineHasGlyph_ = true;
  }

  void OpenRun(size_t start) {
    TTextRun run;
    const FontEntry& top = style_.fonts.back();
    run.font = font_;
    run.fallback = defaultFont_;
    run.scale = scale_;
    run.size = top.size;
    run.color = style_.color;
    run.outlineColor = style_.outlineColor;
    run.outlineWidth = style_.outlineWidth;
    run.bold = style_.bold;
    run.italic = style_.italic;
    run.underline = style_.underline;
    run.linkId = style_.linkId;
    run.linkColor = style_.linkColor;
    run.linkHoverColor = style_.linkHoverColor;
    run.start = start;
    run.end = start;
    run.penX = pen_;
    run.endX = pen_;
    run.tabPos = tabPos_;
    // A tab position goes to the first run opened after it only.
    tabPos_ = -1;
    line_.runs.push_back(std::move(run));
    runOpen_ = true;
  }

  // Snapshots the line's run and glyph counts, the pen and the style so that BreakAt can cut back
  // to this point.
  void Remember(Candidate& c, size_t pos, float width) {
    c.valid = true;
    c.pos = pos;
    c.runCount = line_.runs.size();
    c.glyphCount = line_.runs.empty() ? 0 : line_.runs.back().glyphs.size();
    c.width = width;
    c.style = style_;
  }

  // Ends the line at `c` (showing a hyphen for a soft hyphen) and goes on
  // reading after it with the style it had there.
  size_t BreakAt(const Candidate& c, bool hyphen) {
    // Drops the runs and glyphs added after the candidate; they are laid out again from c.pos.
    line_.runs.resize(c.runCount);
    if (!line_.runs.empty()) {
      TTextRun& run = line_.runs.back();
      run.glyphs.resize(c.glyphCount);
      run.endX = c.width;
      run.end = std::min(run.end, c.pos);
    }
    pen_ = c.width;
    giveBack_ = 0;
    // A caret placed on this line at or after the break is cleared; re-reading its tag sets it
    // again on the next line.
    if (caretPos_ != std::string::npos && caretPos_ >= c.pos && out_.caretLine == static_cast<int>(out_.lines.size())) {
      out_.caretLine = -1;
      caretPos_ = std::string::npos;
    }
    if (hyphen && !line_.runs.empty()) {
      TTextRun& run = line_.runs.back();
      const TVectorFont* font = run.font.get();
      int glyph = font ? font->FindGlyph('-') : -1;
      if (glyph >= 0) {
        float s = run.scale * font->Shrink(glyph);
        run.glyphs.push_back({font, glyph, pen_, s});
        // The shown hyphen widens the line by its advance or ink, whichever is larger.
        pen_ += std::max(font->Glyph(glyph).advance, font->Glyph(glyph).xMax) * s / 128.0f;
        run.endX = pen_;
      }
    }
    // The style is restored before EndLine, so the line takes the alignment it had at the
    // candidate.
    style_ = c.style;
    RefreshFont();
    EndLine(0);
    return c.pos;
  }

  void EndLineIfUsed() {
    if (lineHasGlyph_ || pen_ > 0) EndLine(0);
  }

  void EndLine(int pad) {
    TTextLine& line = line_;
    line.width = pen_ / 4.0f;
    line.alignment = style_.alignments.back();
    float above = 0, below = 0, height = 0;
    auto measure = [&](const TVectorFont& font, float scale) {
      above = std::max(above, (font.TopPadding() + font.Ascent()) * scale / 4.0f);
      below = std::max(below, (font.Descent() + font.BottomPadding()) * scale / 4.0f);
      height = std::max(height, font.LineHeight() * scale / 4.0f);
    };
    for (const TTextRun& run : line.runs)
      if (run.font) measure(*run.font, run.scale);
    // A line without runs is measured with the current font, so blank lines keep a height.
    if (line.runs.empty() && font_) measure(*font_, scale_);
    line.baseline = above;
    // The height is the larger of the fonts' line height and ascent plus descent, plus the pad.
    line.height = std::max(height, above + below) + static_cast<float>(std::max(0, pad));
    out_.lines.push_back(std::move(line));
    line_ = TTextLine();
    pen_ = 0;
    giveBack_ = 0;
    lineHasGlyph_ = false;
    runOpen_ = false;
    space_.valid = false;
    hyphen_.valid = false;
  }

  // Extent, then each line's place by its alignment.
  void Place() {
    float y = 0;
    for (const TTextLine& line : out_.lines) out_.width = std::max(out_.width, line.width);
    // Without a box width, lines are aligned within the widest line.
    const float box = params_.boxWidth > 0 ? params_.boxWidth : out_.width;
    for (TTextLine& line : out_.lines) {
      line.y = y;
      y += line.height;
      if (line.alignment == kHAlignCenter)
        line.x = (box - line.width) / 2.0f;
      else if (line.alignment == kHAlignRight)
        line.x = box - line.width;
      else
        line.x = 0;
    }
    out_.height = y;
  }

  const std::string& text_;
  const TTextLayoutParams& params_;
  const bool utf8_, legacyWrap_;
  TTextLayout out_;
  Style style_;
  std::shared_ptr<const TVectorFont> font_, defaultFont_;
  float scale_ = 0;
  TTextLine line_;
  float pen_ = 0, giveBack_ = 0;
  bool lineHasGlyph_ = false, runOpen_ = false, reportedMissing_ = false;
  int tabPos_ = -1;
  size_t caretPos_ = std::string::npos;
  Candidate space_, hyphen_;
};

}  // namespace

TTextLayout LayoutMarkedText(const std::string& text, const TTextLayoutParams& params) {
  return Layouter(text, params).Run();
}
