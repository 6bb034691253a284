// Precompiled chunks: writing functions in the chunk format (version 0x50)
// and loading them back with full checks, so that a damaged or hostile chunk
// is refused with an error instead of running out-of-range code.
#include <cstdio>

#include "script/lang/opcodes.h"
#include "script/lang/state.h"

namespace lkl {

namespace {

constexpr int VERSION = 0x50;
constexpr lua_Number TESTNUMBER = 3.14159265358979323846E7;
constexpr int MAXNESTING = 200;

struct DumpState {
  lua_State* L;
  lua_Chunkwriter writer;
  void* data;
  int status;
};

// Once a write fails, later blocks are skipped, so the status that u_dump returns is the first
// failure.
void DumpBlock(const void* b, size_t size, DumpState* D) {
  if (D->status == 0) D->status = D->writer(D->L, b, size, D->data);
}

void DumpByte(int y, DumpState* D) {
  char x = (char)y;
  DumpBlock(&x, 1, D);
}

// Chunks are written in the 32-bit layout (four-byte int and size_t, little
// endian), which every loader of the format reads.
void DumpInt(int x, DumpState* D) {
  uint32_t v = (uint32_t)x;
  unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  DumpBlock(b, 4, D);
}
void DumpSize(size_t x, DumpState* D) {
  // A length that needs more than 32 bits cannot be written in this layout and sets LUA_ERRMEM
  // instead.
  if (x > 0xffffffffu) {
    if (D->status == 0) D->status = LUA_ERRMEM;
    return;
  }
  DumpInt((int)(uint32_t)x, D);
}
void DumpNumber(lua_Number x, DumpState* D) { DumpBlock(&x, sizeof(x), D); }

// The written length counts the terminating zero, so "abc" is stored as 4 followed by four bytes.
// A null string is written as length 0, which LoadString reads back as nullptr.
void DumpString(const TString* s, DumpState* D) {
  if (s == nullptr) {
    DumpSize(0, D);
  } else {
    DumpSize(s->len + 1, D);
    DumpBlock(s->data(), s->len + 1, D);
  }
}

void DumpFunction(const Proto* f, const TString* p, DumpState* D);

// Each constant is its type byte and then a payload. Only numbers and the two string kinds have
// one. A wide string stores its unit count with no terminator. Nested functions follow the
// constants, in the order LoadConstants reads them.
void DumpConstants(const Proto* f, DumpState* D) {
  DumpInt((int)f->k.size(), D);
  for (const TValue& o : f->k) {
    DumpByte(o.tt, D);
    switch (o.tt) {
      case LUA_TNUMBER:
        DumpNumber(nvalue(&o), D);
        break;
      case LUA_TSTRING:
        DumpString(tsvalue(&o), D);
        break;
      case LUA_TWSTRING: {
        const TString* s = tsvalue(&o);
        DumpSize(s->len, D);
        DumpBlock(s->wdata(), s->len * sizeof(lua_WChar), D);
        break;
      }
      default:
        break;
    }
  }
  DumpInt((int)f->p.size(), D);
  for (const Proto* sub : f->p) DumpFunction(sub, f->source, D);
}

// The field order must match LoadFunction exactly. The parent's source in p is ignored, so every
// function writes its own source.
void DumpFunction(const Proto* f, const TString* p, DumpState* D) {
  (void)p;
  DumpString(f->source, D);
  DumpInt(f->linedefined, D);
  DumpByte(f->nups, D);
  DumpByte(f->numparams, D);
  DumpByte(f->is_vararg, D);
  DumpByte(f->maxstacksize, D);
  DumpInt((int)f->lineinfo.size(), D);
  for (int line : f->lineinfo) DumpInt(line, D);
  DumpInt((int)f->locvars.size(), D);
  for (const LocVar& lv : f->locvars) {
    DumpString(lv.varname, D);
    DumpInt(lv.startpc, D);
    DumpInt(lv.endpc, D);
  }
  DumpInt((int)f->upvalues.size(), D);
  for (const TString* s : f->upvalues) DumpString(s, D);
  DumpConstants(f, D);
  DumpInt((int)f->code.size(), D);
  // Instructions are written as raw blocks of sizeof(Instruction) bytes, and LoadFunction reads
  // them back the same way.
  DumpBlock(f->code.data(), sizeof(Instruction) * f->code.size(), D);
}

// LoadHeader checks every byte here in the same order. The test number is written raw, so a loader
// using another number format reads back a different value and refuses the chunk.
void DumpHeader(DumpState* D) {
  DumpBlock(LUA_SIGNATURE, 4, D);
  DumpByte(VERSION, D);
  DumpByte(1, D);  // little endian
  DumpByte(4, D);  // int
  DumpByte(4, D);  // size_t
  DumpByte(sizeof(Instruction), D);
  DumpByte(SIZE_OP, D);
  DumpByte(SIZE_A, D);
  DumpByte(SIZE_B, D);
  DumpByte(SIZE_C, D);
  DumpByte(sizeof(lua_Number), D);
  DumpNumber(TESTNUMBER, D);
}

// Loading.

struct LoadState {
  lua_State* L;
  ZIO* Z;
  const char* name;
  // The number of LoadFunction calls open on the recursion, capped at MAXNESTING so a deeply
  // nested chunk cannot exhaust the native stack.
  int depth;
  int intsize;    // 4 or 8, from the header
  int sizetsize;  // 4 or 8
};

// Pushes "name: why in precompiled chunk" and throws LUA_ERRSYNTAX. Because it never returns,
// every caller continues only with input that passed its check.
[[noreturn]] void bad(LoadState* S, const char* why) {
  pushfstring(S->L, "%s: %s in precompiled chunk", S->name, why);
  d_throw(S->L, LUA_ERRSYNTAX);
}

void LoadBlock(LoadState* S, void* b, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(b);
  while (n > 0) {
    if (S->Z->n == 0) {
      // A result of -1 from fill() is treated as end of input, so a chunk cut short is refused
      // rather than read past.
      if (S->Z->fill() == -1) bad(S, "unexpected end of file");
      S->Z->n++;
      S->Z->p--;
    }
    size_t m = n < S->Z->n ? n : S->Z->n;
    std::memcpy(p, S->Z->p, m);
    S->Z->n -= m;
    S->Z->p += m;
    p += m;
    n -= m;
  }
}

int LoadByte(LoadState* S) {
  unsigned char c;
  LoadBlock(S, &c, 1);
  return c;
}

// An unsigned little-endian value of `n` (4 or 8) bytes.
uint64_t LoadUnsigned(LoadState* S, int n) {
  unsigned char b[8];
  LoadBlock(S, b, (size_t)n);
  uint64_t x = 0;
  // Builds the value from the last byte down. For example, bytes 01 02 00 00 give 0x0201, which is
  // 513.
  for (int i = n - 1; i >= 0; i--) x = (x << 8) | b[i];
  return x;
}

int LoadInt(LoadState* S) {
  uint64_t u = LoadUnsigned(S, S->intsize);
  // A 4-byte value is sign-extended, so 0xFFFFFFFF becomes -1 and is refused. Every count and line
  // read this way must lie in 0 to 0x7fffffff.
  int64_t x = S->intsize == 4 ? (int64_t)(int32_t)(uint32_t)u : (int64_t)u;
  if (x < 0 || x > 0x7fffffff) bad(S, "bad integer");
  return (int)x;
}

size_t LoadSize(LoadState* S) {
  uint64_t x = LoadUnsigned(S, S->sizetsize);
  // Sizes above half the address space are refused before any buffer is sized from them.
  if (x > (uint64_t)SIZE_MAX / 2) bad(S, "bad size");
  return (size_t)x;
}

lua_Number LoadNumber(LoadState* S) {
  lua_Number x;
  LoadBlock(S, &x, sizeof(x));
  return x;
}

// Reads `n` items without trusting `n` for the allocation size.
template <typename T, typename F>
void LoadVector(LoadState* S, std::vector<T>& v, int n, F readone) {
  v.clear();
  // The reserve is capped at 4096, so a false count of millions only grows the vector as items
  // really arrive. Running out of input ends the loop through bad().
  v.reserve(n < 4096 ? n : 4096);
  for (int i = 0; i < n; i++) v.push_back(readone());
}

TString* LoadString(LoadState* S) {
  size_t size = LoadSize(S);
  // A length of 0 stands for a missing string; callers decide whether null is allowed.
  if (size == 0) return nullptr;
  std::string buf;
  size_t remaining = size;
  // Reads in 64 KiB pieces, so a declared size larger than the input fails at end of file instead
  // of allocating it all first.
  while (remaining > 0) {
    size_t chunk = remaining < 65536 ? remaining : 65536;
    size_t old = buf.size();
    buf.resize(old + chunk);
    LoadBlock(S, &buf[old], chunk);
    remaining -= chunk;
  }
  // The stored length includes the terminator. For example, size 5 must end in '\0' and yields a
  // 4-character string.
  if (buf.back() != '\0') bad(S, "bad string");
  return str_new(S->L, buf.data(), size - 1);
}

TString* LoadWString(LoadState* S) {
  size_t units = LoadSize(S);
  std::vector<lua_WChar> buf;
  // Wide strings carry a unit count and no terminator, and are read 32768 units at a time for the
  // same reason as LoadString.
  for (size_t done = 0; done < units;) {
    size_t chunk = units - done < 32768 ? units - done : 32768;
    size_t old = buf.size();
    buf.resize(old + chunk);
    LoadBlock(S, &buf[old], chunk * sizeof(lua_WChar));
    done += chunk;
  }
  return wstr_new(S->L, buf.data(), units);
}

Proto* LoadFunction(LoadState* S, TString* p);

void LoadConstants(LoadState* S, Proto* f) {
  int n = LoadInt(S);
  LoadVector(S, f->k, n, [&]() {
    TValue o;
    int t = LoadByte(S);
    switch (t) {
      case LUA_TNUMBER:
        setnvalue(&o, LoadNumber(S));
        break;
      case LUA_TSTRING: {
        TString* s = LoadString(S);
        // String constants must be present. A length-0 string here is refused rather than stored
        // as null.
        if (!s) bad(S, "bad constant");
        setsvalue(&o, s);
        break;
      }
      case LUA_TWSTRING:
        setsvalue(&o, LoadWString(S));
        break;
      case LUA_TNIL:
        setnilvalue(&o);
        // A nil constant has no payload, matching what DumpConstants writes for it.
        o.v.p = nullptr;
        break;
      default:
        bad(S, "bad constant type");
    }
    return o;
  });
  n = LoadInt(S);
  f->p.clear();
  // Nested functions are loaded, and through LoadFunction checked, before the parent's code is
  // checked. That lets CheckCode rely on their nups.
  for (int i = 0; i < n; i++) f->p.push_back(LoadFunction(S, f->source));
}

// Checks every instruction so that execution stays inside the frame, the
// constant table, the nested functions and the code.
void CheckCode(LoadState* S, const Proto* f) {
  const int size = (int)f->code.size();
  const int maxstack = f->maxstacksize;
  const int nk = (int)f->k.size();
  // The last instruction must be OP_RETURN, so straight-line execution cannot run past the end of
  // the code.
  if (size == 0 || GET_OPCODE(f->code[size - 1]) != OP_RETURN) bad(S, "bad code");
  // Line information is either absent or has exactly one entry per instruction.
  if (!f->lineinfo.empty() && (int)f->lineinfo.size() != size) bad(S, "bad line information");
  if (f->numparams + f->is_vararg > maxstack || maxstack > MAXSTACK) bad(S, "bad stack size");
  if (!f->upvalues.empty() && (int)f->upvalues.size() != f->nups) bad(S, "bad upvalue names");
  for (const LocVar& lv : f->locvars)
    if (lv.varname == nullptr) bad(S, "bad local name");
  // reg accepts only 0 <= r < maxstacksize. rk treats values from RK_CONST up as constant indexes,
  // which must be below the constant count.
  auto reg = [&](int r) {
    if (r < 0 || r >= maxstack) bad(S, "bad code");
  };
  auto rk = [&](int r) {
    if (r >= RK_CONST) {
      if (r - RK_CONST >= nk) bad(S, "bad code");
    } else {
      reg(r);
    }
  };
  auto target = [&](int pc, int offset) {
    // The destination is relative to the next instruction. For example, pc 10 with offset -3 lands
    // on 8, which must lie within the code.
    int dest = pc + 1 + offset;
    if (dest < 0 || dest >= size) bad(S, "bad code");
  };
  auto nextjump = [&](int pc) {
    // Comparisons and OP_TEST must be followed by an OP_JMP.
    if (pc + 1 >= size || GET_OPCODE(f->code[pc + 1]) != OP_JMP) bad(S, "bad code");
  };
  for (int pc = 0; pc < size; pc++) {
    Instruction i = f->code[pc];
    OpCode op = GET_OPCODE(i);
    int a = GETARG_A(i), b = GETARG_B(i), c = GETARG_C(i), bx = GETARG_Bx(i);
    if (op >= NUM_OPCODES) bad(S, "bad code");
    switch (op) {
      case OP_MOVE:
      case OP_UNM:
      case OP_NOT:
        reg(a);
        reg(b);
        break;
      case OP_LOADK:
        reg(a);
        if (bx >= nk) bad(S, "bad code");
        break;
      case OP_LOADBOOL:
        reg(a);
        // With c set, the instruction skips the next one, so pc + 2 must still be inside the code.
        if (c && pc + 2 >= size) bad(S, "bad code");
        break;
      case OP_LOADNIL:
        reg(a);
        reg(b);
        if (b < a) bad(S, "bad code");
        break;
      case OP_GETUPVAL:
      case OP_SETUPVAL:
        reg(a);
        if (b >= f->nups) bad(S, "bad code");
        break;
      case OP_GETGLOBAL:
      case OP_SETGLOBAL:
        reg(a);
        if (bx >= nk || !(ttisstring(&f->k[bx]) || ttiswstring(&f->k[bx]))) bad(S, "bad code");
        break;
      case OP_GETTABLE:
        reg(a);
        reg(b);
        rk(c);
        break;
      case OP_SETTABLE:
      case OP_ADD:
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
      case OP_BAND:
      case OP_BOR:
      case OP_SHL:
      case OP_SHR:
      case OP_POW:
        reg(a);
        rk(b);
        rk(c);
        break;
      case OP_NEWTABLE:
        reg(a);
        break;
      case OP_SELF:
        reg(a);
        reg(a + 1);
        reg(b);
        rk(c);
        break;
      case OP_CONCAT:
        reg(a);
        reg(b);
        reg(c);
        // The concatenated range runs from b to c and needs at least two registers.
        if (c <= b) bad(S, "bad code");
        break;
      case OP_JMP:
        target(pc, GETARG_sBx(i));
        break;
      case OP_EQ:
      case OP_LT:
      case OP_LE:
        rk(b);
        rk(c);
        nextjump(pc);
        break;
      case OP_TEST:
        reg(a);
        reg(b);
        nextjump(pc);
        break;
      case OP_CALL:
      case OP_TAILCALL:
        reg(a);
        // b > 0 means the arguments end at a + b - 1. c > 1 means the results end at a + c - 2.
        if (b > 0) reg(a + b - 1);
        if (c > 1) reg(a + c - 2);
        // A tail call must be followed by a return.
        if (op == OP_TAILCALL && (pc + 1 >= size || GET_OPCODE(f->code[pc + 1]) != OP_RETURN)) bad(S, "bad code");
        break;
      case OP_RETURN:
        reg(a);
        if (b > 1) reg(a + b - 2);
        break;
      case OP_FORLOOP:
        reg(a + 2);
        target(pc, GETARG_sBx(i));
        break;
      case OP_TFORLOOP: {
        // For example, c = 1 gives nvar = 2, and the highest register checked is a + 2 + 2 + 3 - 1
        // = a + 6.
        int nvar = c + 1;
        reg(a + 2 + nvar + (nvar > 3 ? nvar : 3) - 1);
        nextjump(pc);
        break;
      }
      case OP_TFORPREP:
        reg(a + 1);
        target(pc, GETARG_sBx(i));
        break;
      case OP_SETLIST:
        reg(a + (bx & (LFIELDS_PER_FLUSH - 1)) + 1);
        break;
      case OP_SETLISTO:
      case OP_CLOSE:
        reg(a);
        break;
      case OP_CLOSURE: {
        reg(a);
        if (bx >= (int)f->p.size()) bad(S, "bad code");
        int nup = f->p[bx]->nups;
        // The nup instructions after a closure describe its upvalues. Each must be an OP_MOVE of a
        // valid register or an OP_GETUPVAL of an existing upvalue, and none of them may be the
        // final return.
        if (pc + nup >= size - 1) bad(S, "bad code");
        for (int j = 1; j <= nup; j++) {
          Instruction u = f->code[pc + j];
          if (GET_OPCODE(u) == OP_MOVE)
            reg(GETARG_B(u));
          else if (GET_OPCODE(u) == OP_GETUPVAL) {
            if (GETARG_B(u) >= f->nups) bad(S, "bad code");
          } else
            bad(S, "bad code");
        }
        break;
      }
      default:
        bad(S, "bad code");
    }
  }
}

Proto* LoadFunction(LoadState* S, TString* p) {
  // The depth is lowered only on success. After an error, the throw discards the whole LoadState.
  if (++S->depth > MAXNESTING) bad(S, "too many nested functions");
  // No collection runs while a chunk loads, so the prototype needs no anchor.
  Proto* f = proto_new(S->L);
  f->source = LoadString(S);
  if (f->source == nullptr) f->source = p;
  f->linedefined = LoadInt(S);
  f->nups = (uint8_t)LoadByte(S);
  f->numparams = (uint8_t)LoadByte(S);
  f->is_vararg = (uint8_t)LoadByte(S);
  f->maxstacksize = (uint8_t)LoadByte(S);
  // is_vararg may only be 0 or 1. The other header bytes allow 0 to 255 and are checked against
  // each other in CheckCode.
  if (f->is_vararg > 1) bad(S, "bad function header");
  int n = LoadInt(S);
  LoadVector(S, f->lineinfo, n, [&]() { return LoadInt(S); });
  n = LoadInt(S);
  LoadVector(S, f->locvars, n, [&]() {
    LocVar lv;
    lv.varname = LoadString(S);
    lv.startpc = LoadInt(S);
    lv.endpc = LoadInt(S);
    return lv;
  });
  n = LoadInt(S);
  LoadVector(S, f->upvalues, n, [&]() { return LoadString(S); });
  LoadConstants(S, f);
  n = LoadInt(S);
  LoadVector(S, f->code, n, [&]() {
    Instruction x;
    LoadBlock(S, &x, sizeof x);
    return x;
  });
  // Runs before CheckCode, so even a refused prototype has its memory counted.
  proto_account(S->L, f);
  CheckCode(S, f);
  S->depth--;
  return f;
}

void LoadHeader(LoadState* S) {
  char sig[4];
  LoadBlock(S, sig, 4);
  if (std::memcmp(sig, LUA_SIGNATURE, 4) != 0) bad(S, "bad signature");
  int version = LoadByte(S);
  if (version != VERSION) bad(S, "version mismatch");
  if (LoadByte(S) != 1) bad(S, "bad byte order");
  S->intsize = LoadByte(S);
  // Chunks with 8-byte int or size_t are accepted, but LoadInt and LoadSize still limit the values
  // read.
  if (S->intsize != 4 && S->intsize != 8) bad(S, "bad size of int");
  S->sizetsize = LoadByte(S);
  if (S->sizetsize != 4 && S->sizetsize != 8) bad(S, "bad size of size_t");
  if (LoadByte(S) != (int)sizeof(Instruction)) bad(S, "bad size of Instruction");
  if (LoadByte(S) != SIZE_OP || LoadByte(S) != SIZE_A || LoadByte(S) != SIZE_B || LoadByte(S) != SIZE_C)
    bad(S, "bad instruction format");
  if (LoadByte(S) != (int)sizeof(lua_Number)) bad(S, "bad size of number");
  lua_Number x = LoadNumber(S);
  if (x != TESTNUMBER) bad(S, "unknown number format");
}

}  // namespace

Proto* u_undump(lua_State* L, ZIO* Z, const char* name) {
  LoadState S;
  const char* s = name;
  // "@init.lua" is reported as "init.lua". A name starting with the signature's first character is
  // reported as "binary string".
  if (*s == '@' || *s == '=')
    s = s + 1;
  else if (*s == LUA_SIGNATURE[0])
    s = "binary string";
  S.L = L;
  S.Z = Z;
  S.name = s;
  S.depth = 0;
  S.intsize = S.sizetsize = 4;
  LoadHeader(&S);
  // The main function has no parent source to inherit, so its source stays null if the chunk
  // stores none.
  return LoadFunction(&S, nullptr);
}

// Returns 0, the first nonzero writer status, or LUA_ERRMEM for a length too large for the format.
int u_dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data) {
  DumpState D{L, w, data, 0};
  DumpHeader(&D);
  DumpFunction(f, nullptr, &D);
  return D.status;
}

}  // namespace lkl
