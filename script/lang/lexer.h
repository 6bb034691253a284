#pragma once
// Lexical analyser of the dialect: byte sources and UTF-16LE sources (marked
// by FF FE), wide-string literals and the bitwise-operator tokens.
#include <string>
#include <vector>

#include "script/lang/state.h"

namespace lkl {

constexpr int FIRST_RESERVED = 257;

enum RESERVED {
  TK_AND = FIRST_RESERVED,
  TK_BREAK,
  TK_CONTINUE,
  TK_DO,
  TK_ELSE,
  TK_ELSEIF,
  TK_END,
  TK_FALSE,
  TK_FOR,
  TK_FUNCTION,
  TK_IF,
  TK_IN,
  TK_LOCAL,
  TK_NIL,
  TK_NOT,
  TK_OR,
  TK_REPEAT,
  TK_RETURN,
  TK_THEN,
  TK_TRUE,
  TK_UNTIL,
  TK_WHILE,
  // other terminal symbols
  TK_NAME,
  TK_CONCAT,
  TK_DOTS,
  TK_EQ,
  TK_GE,
  TK_LE,
  TK_NE,
  TK_SHL,
  TK_SHR,
  TK_NUMBER,
  TK_STRING,
  TK_WSTRING,
  TK_EOS
};

constexpr int NUM_RESERVED = TK_WHILE - FIRST_RESERVED + 1;

struct Token {
  int token = 0;
  lua_Number r = 0;
  TString* ts = nullptr;
};

struct FuncState;

struct LexState {
  int current = 0;
  int linenumber = 1;
  int lastline = 1;
  Token t;
  Token lookahead;
  FuncState* fs = nullptr;
  lua_State* L = nullptr;
  ZIO* z = nullptr;
  TString* source = nullptr;
  bool wide = false;
  std::string buff;  // text of the token being read (for messages and values)
  std::string lookbuff;  // text of the lookahead token while it waits
  std::vector<lua_WChar> wbuff;
  int nestlevel = 0;
};

void lex_init(lua_State* L);
void lex_setinput(lua_State* L, LexState* ls, ZIO* z, TString* source);
void lex_next(LexState* ls);
void lex_lookahead(LexState* ls);
[[noreturn]] void lex_syntaxerror(LexState* ls, const char* msg);
[[noreturn]] void lex_errorline(LexState* ls, const char* msg, const char* token, int line);
std::string lex_token2str(LexState* ls, int token);
void lex_checklimit(LexState* ls, int val, int limit, const char* msg);

}  // namespace lkl
