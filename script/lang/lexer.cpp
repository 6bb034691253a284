// Lexical analyser.
#include "script/lang/lexer.h"

#include <cctype>
#include <cstdio>

namespace lkl {

// lex_token2str indexes this list by token - FIRST_RESERVED, and lex_init takes its first
// NUM_RESERVED entries as reserved words, so the order must follow the token codes.
static const char* const token_names[] = {
    "and", "break", "continue", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
    "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while", "*name", "..",
    "...", "==", ">=", "<=", "~=", "<<", ">>", "*number", "*string", "*wstring", "<eof>"};

// reserved holds the index plus one, so 0 marks an ordinary name. llex maps it back with reserved
// - 1 + FIRST_RESERVED, so "break" at index 1 gets 2 and becomes token FIRST_RESERVED + 1.
void lex_init(lua_State* L) {
  for (int i = 0; i < NUM_RESERVED; i++) {
    TString* ts = str_new(L, token_names[i]);
    ts->marked |= MARK_FIXED;
    ts->reserved = (uint8_t)(i + 1);
  }
}

std::string lex_token2str(LexState*, int token) {
  // Printable single characters show as themselves; others show as a code, so token 7 gives
  // "char(7)".
  if (token < FIRST_RESERVED) {
    char buf[32];
    if (token >= 0 && token < 256 && std::isprint(token))
      std::snprintf(buf, sizeof buf, "%c", token);
    else
      std::snprintf(buf, sizeof buf, "char(%d)", token);
    return buf;
  }
  return token_names[token - FIRST_RESERVED];
}

// Builds "chunk:line: msg near `token'" on the stack and throws it as a syntax error.
void lex_errorline(LexState* ls, const char* msg, const char* token, int line) {
  char buff[LUA_IDSIZE];
  chunkid(buff, getstr(ls->source), LUA_IDSIZE);
  pushfstring(ls->L, "%s:%d: %s near `%s'", buff, line, msg, token);
  d_throw(ls->L, LUA_ERRSYNTAX);
}

// Tokens that carry text show the text collected in buff, such as "3e" for a malformed number;
// other tokens show their name.
[[noreturn]] static void lexerror(LexState* ls, const char* msg, int token) {
  std::string near;
  switch (token) {
    case TK_NAME:
    case TK_STRING:
    case TK_WSTRING:
    case TK_NUMBER:
      near = ls->buff;
      break;
    default:
      near = lex_token2str(ls, token);
  }
  lex_errorline(ls, msg, near.c_str(), ls->linenumber);
}

void lex_syntaxerror(LexState* ls, const char* msg) { lexerror(ls, msg, ls->t.token); }

void lex_checklimit(LexState* ls, int val, int limit, const char* msg) {
  // Reaching the limit exactly is allowed; only going above it is an error.
  if (val > limit) {
    std::string m = std::string("too many ") + msg + " (limit=" + std::to_string(limit) + ")";
    lex_syntaxerror(ls, m.c_str());
  }
}

// -1 is distinct from every byte and every 16-bit unit, so it can mark the end of input in either
// mode.
static constexpr int EOZ = -1;

static inline void next(LexState* ls) {
  // Wide input is read as little-endian pairs: bytes 0x41 0x00 give 0x41. A lone trailing byte
  // reads as end of input.
  if (!ls->wide) {
    ls->current = ls->z->getc();
    return;
  }
  int lo = ls->z->getc();
  if (lo == EOZ) {
    ls->current = EOZ;
    return;
  }
  int hi = ls->z->getc();
  ls->current = (hi == EOZ) ? EOZ : (lo | (hi << 8));
}

void lex_setinput(lua_State* L, LexState* ls, ZIO* z, TString* source) {
  ls->L = L;
  // A lookahead of TK_EOS means no lookahead is pending.
  ls->lookahead.token = TK_EOS;
  ls->z = z;
  ls->fs = nullptr;
  ls->linenumber = 1;
  ls->lastline = 1;
  ls->source = source;
  ls->wide = false;
  next(ls);
  // A leading byte pair FF FE switches the lexer to 16-bit units. The FE byte is consumed, and
  // current is reloaded as a unit.
  if (ls->current == 0xFF && z->peek() == 0xFE) {
    z->getc();
    ls->wide = true;
    next(ls);
  }
  // The skip stops at the '\n', so llex still counts that line.
  if (ls->current == '#') {  // skip a first line starting with #
    while (ls->current != '\n' && ls->current != EOZ) next(ls);
  }
}

// Units are narrowed to char, so wide units above 255 lose their high byte in buff.
static inline void save(LexState* ls, int c) { ls->buff.push_back((char)c); }
static inline void save_and_next(LexState* ls) {
  save(ls, ls->current);
  next(ls);
}

static void inclinenumber(LexState* ls) {
  next(ls);  // skip '\n'
  ++ls->linenumber;
  if (ls->linenumber >= 0x7ffffff0) lex_syntaxerror(ls, "chunk has too many lines");
}

static inline bool isdigitc(int c) { return c >= '0' && c <= '9'; }
static inline bool isalphac(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static inline bool isalnumc(int c) { return isalphac(c) || isdigitc(c); }
static inline int hexval(int c) {
  if (isdigitc(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// comma is true when llex has already consumed a leading '.', which is re-saved here. The
// collected text is checked by str2d.
static void read_numeral(LexState* ls, bool comma, Token* tk) {
  ls->buff.clear();
  if (comma) save(ls, '.');
  while (isdigitc(ls->current)) save_and_next(ls);
  if (ls->current == '.') {
    save_and_next(ls);
    // For example, "1..x" stops after "1.." because the dot cannot be told apart from
    // concatenation.
    if (ls->current == '.') {
      save_and_next(ls);
      lexerror(ls, "ambiguous syntax (decimal point x string concatenation)", TK_NUMBER);
    }
  }
  while (isdigitc(ls->current)) save_and_next(ls);
  if (ls->current == 'e' || ls->current == 'E') {
    save_and_next(ls);
    if (ls->current == '+' || ls->current == '-') save_and_next(ls);
    while (isdigitc(ls->current)) save_and_next(ls);
  }
  if (!str2d(ls->buff.c_str(), &tk->r)) lexerror(ls, "malformed number", TK_NUMBER);
}

// A null tk means a comment. cont counts nested [[ ]] pairs, and only a ]] at depth 0 ends the
// literal.
static void read_long_string(LexState* ls, Token* tk) {
  int cont = 0;
  ls->buff.clear();
  save(ls, '[');
  save_and_next(ls);  // second '['
  // A newline right after the opening [[ is skipped and not saved.
  if (ls->current == '\n') inclinenumber(ls);
  for (;;) {
    switch (ls->current) {
      case EOZ:
        lexerror(ls, tk ? "unfinished long string" : "unfinished long comment", TK_EOS);
        break;
      case '[':
        save_and_next(ls);
        if (ls->current == '[') {
          cont++;
          save_and_next(ls);
        }
        continue;
      case ']':
        save_and_next(ls);
        if (ls->current == ']') {
          if (cont == 0) goto endloop;
          cont--;
          save_and_next(ls);
        }
        continue;
      case '\n':
        save(ls, '\n');
        inclinenumber(ls);
        // Comment text is discarded as it goes, so buff does not grow with long comments.
        if (!tk) ls->buff.clear();  // comments need not be kept
        continue;
      default:
        if (tk)
          save(ls, ls->current & 0xff);
        else
          ls->buff.clear();
        next(ls);
    }
  }
endloop:
  save_and_next(ls);  // second ']'
  // buff holds "[[...]]", so the value skips 2 characters at each end; "[[a]]" of size 5 gives
  // "a".
  if (tk) tk->ts = str_new(ls->L, ls->buff.data() + 2, ls->buff.size() - 4);
}

// Reads a quoted literal; `wide` collects 16-bit units for an L"..." literal.
static void read_string(LexState* ls, int del, Token* tk, bool wide) {
  ls->buff.clear();
  ls->wbuff.clear();
  // buff starts with the delimiter, which the byte result skips with data()+1.
  save_and_next(ls);
  auto put = [&](int c) {
    if (wide)
      ls->wbuff.push_back((lua_WChar)c);
    else
      ls->buff.push_back((char)c);
  };
  // The message text of a literal is kept in buff for byte strings; wide
  // literals show their units' low bytes.
  for (;;) {
    int c = ls->current;
    switch (c) {
      case EOZ:
        lexerror(ls, "unfinished string", TK_EOS);
        break;
      case '\n':
        lexerror(ls, "unfinished string", wide ? TK_WSTRING : TK_STRING);
        break;
      case '\\': {
        next(ls);
        switch (ls->current) {
          case 'a': put('\a'); next(ls); break;
          case 'b': put('\b'); next(ls); break;
          case 'f': put('\f'); next(ls); break;
          case 'n': put('\n'); next(ls); break;
          case 'r': put('\r'); next(ls); break;
          case 't': put('\t'); next(ls); break;
          case 'v': put('\v'); next(ls); break;
          case '\n':
            put('\n');
            inclinenumber(ls);
            break;
          case EOZ:
            break;  // reported as unfinished on the next pass
          case 'x': {
            next(ls);
            // Up to 2 hex digits are read, or 4 in wide literals. "\x41" gives 65, and "\x" with
            // no digits gives a plain 'x'.
            int maxd = wide ? 4 : 2, n = 0, v = 0, h;
            while (n < maxd && (h = hexval(ls->current)) >= 0) {
              v = v * 16 + h;
              n++;
              next(ls);
            }
            put(n ? v : 'x');
            break;
          }
          default: {
            if (!isdigitc(ls->current)) {
              put(ls->current);
              next(ls);
            } else {
              // Up to 3 decimal digits are read even in wide literals. "\065" gives 65, while
              // "\256" is an error.
              int v = 0, i = 0;
              do {
                v = 10 * v + (ls->current - '0');
                next(ls);
              } while (++i < 3 && isdigitc(ls->current));
              if (v > 255) {
                // For the message, buff is refilled with the narrowed wide units read so far.
                if (wide) ls->buff.assign(ls->wbuff.begin(), ls->wbuff.end());
                lexerror(ls, "escape sequence too large", wide ? TK_WSTRING : TK_STRING);
              }
              put(v);
            }
          }
        }
        // In wide literals each escape shows as '?' in buff, which is only used for messages.
        if (wide) ls->buff.push_back('?');
        continue;
      }
      default:
        if (c == del) goto done;
        put(wide ? c : (c & 0xff));
        if (wide) ls->buff.push_back((char)c);
        next(ls);
    }
  }
done:
  next(ls);
  if (wide) {
    tk->ts = wstr_new(ls->L, ls->wbuff.data(), ls->wbuff.size());
  } else {
    tk->ts = str_new(ls->L, ls->buff.data() + 1, ls->buff.size() - 1);
  }
}

// Skips whitespace, newlines and comments, then returns one token code. Literal values go into tk,
// and name and number text stays in buff.
static int llex(LexState* ls, Token* tk) {
  for (;;) {
    switch (ls->current) {
      case '\n':
        inclinenumber(ls);
        continue;
      case '-':
        next(ls);
        if (ls->current != '-') return '-';
        next(ls);
        // "--[[" opens a long comment; "--[" followed by anything else is a line comment.
        if (ls->current == '[') {
          next(ls);
          if (ls->current == '[') {
            read_long_string(ls, nullptr);
            ls->buff.clear();
            continue;
          }
        }
        while (ls->current != '\n' && ls->current != EOZ) next(ls);
        continue;
      case '[':
        next(ls);
        if (ls->current != '[') return '[';
        read_long_string(ls, tk);
        return TK_STRING;
      case '=':
        next(ls);
        if (ls->current != '=') return '=';
        next(ls);
        return TK_EQ;
      case '<':
        next(ls);
        if (ls->current == '=') {
          next(ls);
          return TK_LE;
        }
        if (ls->current == '<') {
          next(ls);
          return TK_SHL;
        }
        return '<';
      case '>':
        next(ls);
        if (ls->current == '=') {
          next(ls);
          return TK_GE;
        }
        if (ls->current == '>') {
          next(ls);
          return TK_SHR;
        }
        return '>';
      case '~':
        next(ls);
        if (ls->current != '=') return '~';
        next(ls);
        return TK_NE;
      case '"':
      case '\'':
        read_string(ls, ls->current, tk, false);
        return TK_STRING;
      case '.':
        next(ls);
        if (ls->current == '.') {
          next(ls);
          if (ls->current == '.') {
            next(ls);
            return TK_DOTS;
          }
          return TK_CONCAT;
        }
        if (!isdigitc(ls->current)) return '.';
        read_numeral(ls, true, tk);
        return TK_NUMBER;
      case EOZ:
        return TK_EOS;
      default: {
        int c = ls->current;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
          next(ls);
          continue;
        }
        if (isdigitc(c)) {
          read_numeral(ls, false, tk);
          return TK_NUMBER;
        }
        if (isalphac(c) || c == '_') {
          // 'L' followed by '"' starts a wide literal. Otherwise the 'L' has already been
          // consumed, so buff is seeded with it before the name continues.
          if (c == 'L') {
            next(ls);
            if (ls->current == '"') {
              read_string(ls, '"', tk, true);
              return TK_WSTRING;
            }
            ls->buff.assign(1, 'L');
          } else {
            ls->buff.clear();
          }
          while (isalnumc(ls->current) || ls->current == '_') save_and_next(ls);
          TString* ts = str_new(ls->L, ls->buff.data(), ls->buff.size());
          // Reserved words are interned strings carrying a reserved index, so a lookup turns them
          // into keyword tokens.
          if (ts->reserved) return ts->reserved - 1 + FIRST_RESERVED;
          tk->ts = ts;
          return TK_NAME;
        }
        if (c > 254) {
          // Units above 254 only appear in comments and string literals.
          std::string near = "char(" + std::to_string(c) + ")";
          lex_errorline(ls, "invalid wide char", near.c_str(), ls->linenumber);
        }
        // Any other unit, including bytes 128 to 254, is returned as its own single-character
        // token.
        next(ls);
        return c;  // single-char tokens
      }
    }
  }
}

// Reads the next token ahead; the current token keeps its text (in buff) and
// the lookahead's text waits in lookbuff until lex_next makes it current.
void lex_lookahead(LexState* ls) {
  // llex overwrites buff, so the current token's text is saved first. The lookahead text is moved
  // to lookbuff, and the saved text is put back.
  std::string keep = ls->buff;
  ls->lookahead.token = llex(ls, &ls->lookahead);
  ls->lookbuff.swap(ls->buff);
  ls->buff.swap(keep);
}

void lex_next(LexState* ls) {
  // lastline records the line where the finished token ended, before the lexer moves on.
  ls->lastline = ls->linenumber;
  // A pending lookahead becomes current together with its text. An end-of-input lookahead counts
  // as none pending, so llex is called again.
  if (ls->lookahead.token != TK_EOS) {
    ls->t = ls->lookahead;
    ls->buff.swap(ls->lookbuff);
    ls->lookahead.token = TK_EOS;
  } else {
    ls->t.token = llex(ls, &ls->t);
  }
}

}  // namespace lkl
