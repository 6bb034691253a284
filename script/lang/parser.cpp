// Parser and code generator: one pass from tokens to register-machine code.
#include <cmath>
#include <unordered_map>

#include "script/lang/lexer.h"
#include "script/lang/opcodes.h"

namespace lkl {

namespace {

// Sentinel for an empty jump list. It is also the stored sBx offset of the last jump in a list, so
// getjump reads it as "no next jump".
constexpr int NO_JUMP = -1;
constexpr int MAXVARS = 200;
constexpr int MAXUPVALUES = 32;
constexpr int MAXLOOPLEVEL = 100;
constexpr int LUAI_MAXPARSERLEVEL = 200;

// How an expression is held before code places it in a register. VK: info is a constant index.
// VLOCAL and VNONRELOC: info is a register. VUPVAL: info is an upvalue index. VGLOBAL: info is the
// name's constant index. VINDEXED: info is the table register and aux the key as an RK operand.
// VJMP, VRELOCABLE and VCALL: info is the pc of the jump, the open instruction or the call.
enum expkind {
  VVOID,
  VNIL,
  VTRUE,
  VFALSE,
  VK,
  VLOCAL,
  VUPVAL,
  VGLOBAL,
  VINDEXED,
  VJMP,
  VRELOCABLE,
  VNONRELOC,
  VCALL
};

// t and f are jump lists chained through the jumps' own offsets. hasjumps treats the expression as
// conditional whenever they differ, which holds as soon as either list is non-empty.
struct expdesc {
  expkind k;
  int info, aux;
  int t;  // jumps taken when the expression is true
  int f;  // jumps taken when it is false
};

// One lexical block. breaklist and continuelist collect the jumps that break and continue add for
// breakable (loop) blocks. nactvar is the count of active locals at entry, which leaveblock
// restores. upval is set when an inner function captures one of the block's locals.
struct BlockCnt {
  BlockCnt* previous;
  int breaklist;
  int continuelist;
  int nactvar;
  bool upval;
  bool isbreakable;
};

// Hashes numbers by their bit pattern and every other kind by its pointer. nilK clears that
// pointer so all nil constants hash alike.
struct KeyHash {
  size_t operator()(const TValue& v) const {
    if (v.tt == LUA_TNUMBER) {
      uint64_t b;
      std::memcpy(&b, &v.v.n, 8);
      return (size_t)(b ^ (b >> 29));
    }
    return (size_t)(uintptr_t)v.v.p;
  }
};
// Numbers compare bitwise, so 0.0 and -0.0 become separate constants. Nils are all equal, and
// other values are equal only when they are the same object.
struct KeyEq {
  bool operator()(const TValue& a, const TValue& b) const {
    if (a.tt != b.tt) return false;
    if (a.tt == LUA_TNUMBER) return std::memcmp(&a.v.n, &b.v.n, 8) == 0;
    if (a.tt == LUA_TNIL) return true;
    return a.v.p == b.v.p;
  }
};

}  // namespace

// Per-function code generation state, linked through prev to the enclosing function while nested
// bodies are parsed.
struct FuncState {
  Proto* f = nullptr;
  FuncState* prev = nullptr;
  LexState* ls = nullptr;
  lua_State* L = nullptr;
  BlockCnt* bl = nullptr;
  int pc = 0;
  // pc of the last jump target. codenil will not merge a LOADNIL into an instruction at or before
  // it, because control may arrive there from elsewhere.
  int lasttarget = -1;
  // Jumps waiting to land on the current pc. code() resolves them to the next instruction it
  // emits.
  int jpc = NO_JUMP;
  // First free register. Registers below nactvar belong to active locals, and registers from
  // nactvar up to freereg hold temporaries.
  int freereg = 0;
  int nactvar = 0;
  // For each upvalue, how the enclosing function reaches it: VLOCAL with its register, or VUPVAL
  // with its own upvalue index. pushclosure reads this.
  expdesc upvalues[MAXUPVALUES];
  // Maps active-local slot numbers to indexes in f->locvars.
  int actvar[MAXVARS];
  // Maps a constant to its index in f->k, so repeated literals share one slot.
  std::unordered_map<TValue, int, KeyHash, KeyEq> kcache;
};

namespace {

// ---------------------------------------------------------------------------
// Code generation

enum BinOpr {
  OPR_ADD,
  OPR_SUB,
  OPR_MULT,
  OPR_DIV,
  OPR_BAND,
  OPR_BOR,
  OPR_SHL,
  OPR_SHR,
  OPR_POW,
  OPR_CONCAT,
  OPR_NE,
  OPR_EQ,
  OPR_LT,
  OPR_LE,
  OPR_GT,
  OPR_GE,
  OPR_AND,
  OPR_OR,
  OPR_NOBINOPR
};

enum UnOpr { OPR_MINUS, OPR_NOT, OPR_NOUNOPR };

inline bool hasjumps(const expdesc* e) { return e->t != e->f; }

void init_exp(expdesc* e, expkind k, int i) {
  e->f = e->t = NO_JUMP;
  e->k = k;
  e->info = i;
  e->aux = 0;
}

Instruction& getcode(FuncState* fs, const expdesc* e) { return fs->f->code[e->info]; }

void fixline(FuncState* fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

// Offsets are relative to the following instruction. A jump at pc 5 holding offset 3 continues the
// list at pc 9.
int getjump(FuncState* fs, int pc) {
  int offset = GETARG_sBx(fs->f->code[pc]);
  if (offset == NO_JUMP) return NO_JUMP;
  return (pc + 1) + offset;
}

// Stores dest - (pc + 1). For example, pc 10 and dest 4 give -7. An offset beyond MAXARG_sBx in
// either direction is a syntax error.
void fixjump(FuncState* fs, int pc, int dest) {
  Instruction& jmp = fs->f->code[pc];
  int offset = dest - (pc + 1);
  if (std::abs(offset) > MAXARG_sBx) lex_syntaxerror(fs->ls, "control structure too long");
  SETARG_sBx(jmp, offset);
}

// A conditional jump is a test instruction followed by a JMP. When the preceding instruction is
// EQ, LT, LE or TEST, that test is returned as the controlling instruction, otherwise the JMP
// itself.
Instruction* getjumpcontrol(FuncState* fs, int pc) {
  Instruction* pi = &fs->f->code[pc];
  if (pc >= 1) {
    OpCode op = GET_OPCODE(*(pi - 1));
    if (op == OP_EQ || op == OP_LT || op == OP_LE || op == OP_TEST) return pi - 1;
  }
  return pi;
}

// True if any jump in the list cannot carry the expression's value on its own: anything other than
// a TEST whose C matches cond. exp2reg then needs LOADBOOLs to make a value.
bool need_value(FuncState* fs, int list, int cond) {
  for (; list != NO_JUMP; list = getjump(fs, list)) {
    Instruction i = *getjumpcontrol(fs, list);
    if (GET_OPCODE(i) != OP_TEST || GETARG_C(i) != cond) return true;
  }
  return false;
}

// A TEST's A register receives the tested value. With NO_REG, A takes B's register number, so no
// other register is written.
void patchtestreg(Instruction* i, int reg) {
  if (reg == NO_REG) reg = GETARG_B(*i);
  SETARG_A(*i, reg);
}

// Walks the list and sends each jump to its target. TESTs with C set go to ttarget and write treg,
// TESTs with C clear go to ftarget and write freg, and every other jump goes to dtarget. next is
// read first because fixjump overwrites the link.
void patchlistaux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget) {
  while (list != NO_JUMP) {
    int next = getjump(fs, list);
    Instruction* i = getjumpcontrol(fs, list);
    if (GET_OPCODE(*i) != OP_TEST) {
      fixjump(fs, list, dtarget);
    } else if (GETARG_C(*i)) {
      patchtestreg(i, treg);
      fixjump(fs, list, ttarget);
    } else {
      patchtestreg(i, freg);
      fixjump(fs, list, ftarget);
    }
    list = next;
  }
}

void dischargejpc(FuncState* fs) {
  patchlistaux(fs, fs->jpc, fs->pc, NO_REG, fs->pc, NO_REG, fs->pc);
  fs->jpc = NO_JUMP;
}

// Emitting any instruction first resolves the jumps pending on this pc, so those jumps land on it.
int code(FuncState* fs, Instruction i, int line) {
  dischargejpc(fs);
  fs->f->code.push_back(i);
  fs->f->lineinfo.push_back(line);
  return fs->pc++;
}

int codeABC(FuncState* fs, OpCode o, int a, int b, int c) { return code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline); }
int codeABx(FuncState* fs, OpCode o, int a, int bc) { return code(fs, CREATE_ABx(o, a, bc), fs->ls->lastline); }
// sBx is stored with a bias of MAXARG_sBx, so negative offsets fit the unsigned Bx field.
int codeAsBx(FuncState* fs, OpCode o, int a, int sbc) { return codeABx(fs, o, a, sbc + MAXARG_sBx); }

// Also records the pc as a jump target, which stops codenil from merging across it.
int getlabel(FuncState* fs) {
  fs->lasttarget = fs->pc;
  return fs->pc;
}

// Appends l2 to the end of l1 by walking to l1's last jump and pointing it at l2's head. An empty
// l1 simply becomes l2.
void concat(FuncState* fs, int* l1, int l2) {
  if (l2 == NO_JUMP) return;
  if (*l1 == NO_JUMP) {
    *l1 = l2;
    return;
  }
  int list = *l1;
  int next;
  while ((next = getjump(fs, list)) != NO_JUMP) list = next;
  fixjump(fs, list, l2);
}

// Pending jumps to this pc would land on the new JMP anyway. They are chained onto it instead, so
// all of them go wherever it is later patched to.
int jump(FuncState* fs) {
  int jpc = fs->jpc;
  fs->jpc = NO_JUMP;
  int j = codeAsBx(fs, OP_JMP, 0, NO_JUMP);
  concat(fs, &j, jpc);
  return j;
}

int condjump(FuncState* fs, OpCode op, int a, int b, int c) {
  codeABC(fs, op, a, b, c);
  return jump(fs);
}

// Jumps are not patched right away. They join jpc and land on whichever instruction is emitted
// next.
void patchtohere(FuncState* fs, int list) {
  getlabel(fs);
  concat(fs, &fs->jpc, list);
}

// Targets equal to the current pc go through jpc, because no instruction exists there yet to patch
// against.
void patchlist(FuncState* fs, int list, int target) {
  if (target == fs->pc)
    patchtohere(fs, list);
  else
    patchlistaux(fs, list, target, NO_REG, target, NO_REG, target);
}

// Only raises maxstacksize and leaves freereg unchanged. Reaching MAXSTACK is a syntax error.
void checkstack(FuncState* fs, int n) {
  int newstack = fs->freereg + n;
  if (newstack > fs->f->maxstacksize) {
    if (newstack >= MAXSTACK) lex_syntaxerror(fs->ls, "function or expression too complex");
    fs->f->maxstacksize = (uint8_t)newstack;
  }
}

void reserveregs(FuncState* fs, int n) {
  checkstack(fs, n);
  fs->freereg += n;
}

// Only temporaries (registers at or above nactvar) are released. Since this just decrements
// freereg, temporaries must be released in the reverse of their reservation order.
void freereg(FuncState* fs, int reg) {
  if (reg >= fs->nactvar && reg < MAXSTACK) fs->freereg--;
}

void freeexp(FuncState* fs, expdesc* e) {
  if (e->k == VNONRELOC) freereg(fs, e->info);
}

// Looks the value up in kcache first. A new value is appended to f->k, and the index reaching
// MAXARG_Bx is an error.
int addk(FuncState* fs, const TValue& v) {
  auto it = fs->kcache.find(v);
  if (it != fs->kcache.end()) return it->second;
  int idx = (int)fs->f->k.size();
  if (idx >= MAXARG_Bx) lex_syntaxerror(fs->ls, "constant table overflow");
  fs->f->k.push_back(v);
  fs->kcache.emplace(v, idx);
  return idx;
}

int stringK(FuncState* fs, TString* s) {
  TValue o;
  setsvalue(&o, s);
  return addk(fs, o);
}

int numberK(FuncState* fs, lua_Number r) {
  TValue o;
  setnvalue(&o, r);
  return addk(fs, o);
}

int nilK(FuncState* fs) {
  TValue o;
  setnilvalue(&o);
  o.v.p = nullptr;
  return addk(fs, o);
}

// Merges with an immediately preceding LOADNIL when the new range starts inside it or right after
// it. For example, a previous LOADNIL 2..4 followed by from 5, n 2 becomes LOADNIL 2..6 and emits
// nothing.
void codenil(FuncState* fs, int from, int n) {
  if (fs->pc > fs->lasttarget) {
    if (fs->pc == 0) return;  // registers start as nil
    Instruction& prev = fs->f->code[fs->pc - 1];
    if (GET_OPCODE(prev) == OP_LOADNIL) {
      int pfrom = GETARG_A(prev), pto = GETARG_B(prev);
      if (pfrom <= from && from <= pto + 1) {
        if (from + n - 1 > pto) SETARG_B(prev, from + n - 1);
        return;
      }
    }
  }
  codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

// C holds nresults + 1. With one result the value lands in the call's base register A, so the
// expression becomes VNONRELOC there.
void setcallreturns(FuncState* fs, expdesc* e, int nresults) {
  if (e->k == VCALL) {
    SETARG_C(getcode(fs, e), nresults + 1);
    if (nresults == 1) {
      e->k = VNONRELOC;
      e->info = GETARG_A(getcode(fs, e));
    }
  }
}

// Turns a variable reference into a value. Locals are already in a register. Upvalue, global and
// table reads become open instructions with A unset (VRELOCABLE). VINDEXED frees the key before
// the table register to keep the release order.
void dischargevars(FuncState* fs, expdesc* e) {
  switch (e->k) {
    case VLOCAL:
      e->k = VNONRELOC;
      break;
    case VUPVAL:
      e->info = codeABC(fs, OP_GETUPVAL, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    case VGLOBAL:
      e->info = codeABx(fs, OP_GETGLOBAL, 0, e->info);
      e->k = VRELOCABLE;
      break;
    case VINDEXED:
      freereg(fs, e->aux);
      freereg(fs, e->info);
      e->info = codeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
      e->k = VRELOCABLE;
      break;
    case VCALL:
      setcallreturns(fs, e, 1);
      break;
    default:
      break;
  }
}

// LOADBOOL with C set also skips the next instruction. The false loader uses this to jump past the
// true loader.
int code_label(FuncState* fs, int a, int b, int jmp) {
  getlabel(fs);
  return codeABC(fs, OP_LOADBOOL, a, b, jmp);
}

// Puts a non-jump value into reg and makes it VNONRELOC there. A VRELOCABLE instruction just gets
// reg written into A, with no extra MOVE.
void discharge2reg(FuncState* fs, expdesc* e, int reg) {
  dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
      codenil(fs, reg, 1);
      break;
    case VFALSE:
    case VTRUE:
      codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
      break;
    case VK:
      codeABx(fs, OP_LOADK, reg, e->info);
      break;
    case VRELOCABLE:
      SETARG_A(getcode(fs, e), reg);
      break;
    case VNONRELOC:
      if (reg != e->info) codeABC(fs, OP_MOVE, reg, e->info, 0);
      break;
    default:
      return;  // VVOID or VJMP: nothing to do
  }
  e->info = reg;
  e->k = VNONRELOC;
}

// Places the value in a fresh register unless it already has one.
void discharge2anyreg(FuncState* fs, expdesc* e) {
  if (e->k != VNONRELOC) {
    reserveregs(fs, 1);
    discharge2reg(fs, e, fs->freereg - 1);
  }
}

// Materializes a possibly conditional value into reg. If some jump cannot carry the value, a
// LOADBOOL false (which skips the next instruction) and a LOADBOOL true are emitted, with fj
// skipping both when the plain value already reached reg. Then value-carrying TEST jumps go to
// final and write reg, and all other false or true jumps go to the matching loader.
void exp2reg(FuncState* fs, expdesc* e, int reg) {
  discharge2reg(fs, e, reg);
  if (e->k == VJMP) concat(fs, &e->t, e->info);
  if (hasjumps(e)) {
    int p_f = NO_JUMP, p_t = NO_JUMP;
    if (need_value(fs, e->t, 1) || need_value(fs, e->f, 0)) {
      int fj = (e->k == VJMP) ? NO_JUMP : jump(fs);
      p_f = code_label(fs, reg, 0, 1);
      p_t = code_label(fs, reg, 1, 0);
      patchtohere(fs, fj);
    }
    int final = getlabel(fs);
    patchlistaux(fs, e->f, p_f, NO_REG, final, reg, p_f);
    patchlistaux(fs, e->t, final, reg, p_t, NO_REG, p_t);
  }
  e->f = e->t = NO_JUMP;
  e->info = reg;
  e->k = VNONRELOC;
}

void exp2nextreg(FuncState* fs, expdesc* e) {
  dischargevars(fs, e);
  freeexp(fs, e);
  reserveregs(fs, 1);
  exp2reg(fs, e, fs->freereg - 1);
}

// Returns the register holding the value. A conditional value already in a temporary reuses that
// register. One in a local's register must not overwrite the local, so it goes to the next free
// register.
int exp2anyreg(FuncState* fs, expdesc* e) {
  dischargevars(fs, e);
  if (e->k == VNONRELOC) {
    if (!hasjumps(e)) return e->info;
    if (e->info >= fs->nactvar) {
      exp2reg(fs, e, e->info);
      return e->info;
    }
  }
  exp2nextreg(fs, e);
  return e->info;
}

// Conditional expressions must be placed in a register. Others are only made readable, and
// constants stay unplaced.
void exp2val(FuncState* fs, expdesc* e) {
  if (hasjumps(e))
    exp2anyreg(fs, e);
  else
    dischargevars(fs, e);
}

// Returns an RK operand. Constants whose index plus RK_CONST fits in MAXARG_C are encoded as that
// sum; nil first becomes a constant if one fits. Anything else is placed in a register.
int exp2RK(FuncState* fs, expdesc* e) {
  exp2val(fs, e);
  switch (e->k) {
    case VNIL:
      if ((int)fs->f->k.size() + RK_CONST <= MAXARG_C) {
        e->info = nilK(fs);
        e->k = VK;
        return e->info + RK_CONST;
      }
      break;
    case VK:
      if (e->info + RK_CONST <= MAXARG_C) return e->info + RK_CONST;
      break;
    default:
      break;
  }
  return exp2anyreg(fs, e);
}

// Local targets take the value directly in their own register. The expression's temporary is freed
// first so that register can be reused. Upvalue, global and table targets get a store instruction
// from a register or an RK value.
void storevar(FuncState* fs, expdesc* var, expdesc* ex) {
  switch (var->k) {
    case VLOCAL:
      freeexp(fs, ex);
      exp2reg(fs, ex, var->info);
      return;
    case VUPVAL: {
      int e = exp2anyreg(fs, ex);
      codeABC(fs, OP_SETUPVAL, e, var->info, 0);
      break;
    }
    case VGLOBAL: {
      int e = exp2anyreg(fs, ex);
      codeABx(fs, OP_SETGLOBAL, e, var->info);
      break;
    }
    case VINDEXED: {
      int e = exp2RK(fs, ex);
      codeABC(fs, OP_SETTABLE, var->info, var->aux, e);
      break;
    }
    default:
      break;
  }
  freeexp(fs, ex);
}

// SELF fills func with the method and func + 1 with the object, so two registers are reserved. The
// expression then denotes the function register, ready for funcargs.
void codeself(FuncState* fs, expdesc* e, expdesc* key) {
  exp2anyreg(fs, e);
  freeexp(fs, e);
  int func = fs->freereg;
  reserveregs(fs, 2);
  codeABC(fs, OP_SELF, func, e->info, exp2RK(fs, key));
  freeexp(fs, key);
  e->info = func;
  e->k = VNONRELOC;
}

// Flips the comparison's A, the result it jumps on, so the jump is taken on the opposite outcome.
void invertjump(FuncState* fs, expdesc* e) {
  Instruction* pc = getjumpcontrol(fs, e->info);
  SETARG_A(*pc, !(GETARG_A(*pc)));
}

// If the value was just produced by a NOT, that NOT is removed and its operand is tested with the
// condition inverted. Otherwise the value is placed in a register and a TEST plus JMP is emitted.
int jumponcond(FuncState* fs, expdesc* e, int cond) {
  if (e->k == VRELOCABLE) {
    Instruction ie = getcode(fs, e);
    if (GET_OPCODE(ie) == OP_NOT) {
      fs->pc--;  // drop the NOT and test its operand the other way
      fs->f->code.pop_back();
      fs->f->lineinfo.pop_back();
      return condjump(fs, OP_TEST, NO_REG, GETARG_B(ie), !cond);
    }
  }
  discharge2anyreg(fs, e);
  freeexp(fs, e);
  return condjump(fs, OP_TEST, NO_REG, e->info, cond);
}

// Falls through when the value is true and adds a jump taken on false to e->f. Constants and true
// need no jump, and false becomes an unconditional jump. A comparison jumps on true, so it is
// inverted. The true list then lands at the fall-through point.
void goiftrue(FuncState* fs, expdesc* e) {
  int pc;
  dischargevars(fs, e);
  switch (e->k) {
    case VK:
    case VTRUE:
      pc = NO_JUMP;
      break;
    case VFALSE:
      pc = jump(fs);
      break;
    case VJMP:
      invertjump(fs, e);
      pc = e->info;
      break;
    default:
      pc = jumponcond(fs, e, 0);
      break;
  }
  concat(fs, &e->f, pc);
  patchtohere(fs, e->t);
  e->t = NO_JUMP;
}

// Mirror of goiftrue: falls through on false and collects the true jumps in e->t. A comparison
// already jumps on true, so it is not inverted.
void goiffalse(FuncState* fs, expdesc* e) {
  int pc;
  dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      pc = NO_JUMP;
      break;
    case VTRUE:
      pc = jump(fs);
      break;
    case VJMP:
      pc = e->info;
      break;
    default:
      pc = jumponcond(fs, e, 1);
      break;
  }
  concat(fs, &e->t, pc);
  patchtohere(fs, e->f);
  e->f = NO_JUMP;
}

// Folds constants: nil and false become true, and other constants and true become false. A
// comparison is inverted and other values get a NOT. The true and false lists swap because their
// meanings swap.
void codenot(FuncState* fs, expdesc* e) {
  dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      e->k = VTRUE;
      break;
    case VK:
    case VTRUE:
      e->k = VFALSE;
      break;
    case VJMP:
      invertjump(fs, e);
      break;
    case VRELOCABLE:
    case VNONRELOC:
      discharge2anyreg(fs, e);
      freeexp(fs, e);
      e->info = codeABC(fs, OP_NOT, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    default:
      break;
  }
  int temp = e->f;
  e->f = e->t;
  e->t = temp;
}

void indexed(FuncState* fs, expdesc* t, expdesc* k) {
  t->aux = exp2RK(fs, k);
  t->k = VINDEXED;
}

// A numeric constant is negated at compile time, so -5 becomes a new constant -5 with no UNM
// instruction.
void prefix(FuncState* fs, UnOpr op, expdesc* e) {
  if (op == OPR_MINUS) {
    exp2val(fs, e);
    if (e->k == VK && ttisnumber(&fs->f->k[e->info])) {
      e->info = numberK(fs, -nvalue(&fs->f->k[e->info]));
    } else {
      exp2anyreg(fs, e);
      freeexp(fs, e);
      e->info = codeABC(fs, OP_UNM, 0, e->info, 0);
      e->k = VRELOCABLE;
    }
  } else {
    codenot(fs, e);
  }
}

// Prepares the left operand before the right one is parsed. and/or set up short-circuit jumps, and
// .. puts the left operand in the next register so the operands of a chain sit in consecutive
// registers. Other operators get an RK operand so later code cannot disturb it.
void infix(FuncState* fs, BinOpr op, expdesc* v) {
  switch (op) {
    case OPR_AND:
      goiftrue(fs, v);
      break;
    case OPR_OR:
      goiffalse(fs, v);
      break;
    case OPR_CONCAT:
      exp2nextreg(fs, v);
      break;
    default:
      exp2RK(fs, v);
      break;
  }
}

// Arithmetic opcodes are indexed by the BinOpr value, which relies on OPR_ADD..OPR_POW matching
// the ops order. Comparisons map NE to EQ with cond 0, and GT/GE to LT/LE with the operands
// swapped. For example, a > b is coded as b < a.
void codebinop(FuncState* fs, expdesc* res, BinOpr op, int o1, int o2) {
  if (op <= OPR_POW) {
    static const OpCode ops[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_BAND, OP_BOR, OP_SHL, OP_SHR, OP_POW};
    res->info = codeABC(fs, ops[op], 0, o1, o2);
    res->k = VRELOCABLE;
  } else {
    static const OpCode ops[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
    int cond = 1;
    if (op >= OPR_GT) {
      int temp = o1;
      o1 = o2;
      o2 = temp;
    } else if (op == OPR_NE) {
      cond = 0;
    }
    res->info = condjump(fs, ops[op - OPR_NE], cond, o1, o2);
    res->k = VJMP;
  }
}

// For and/or the result is the right operand, with the left operand's pending false (and) or true
// (or) jumps added to it. For .. a right operand that is already a CONCAT over consecutive
// registers has its B lowered to the left operand's register. a..b..c thus becomes one CONCAT
// covering all three registers.
void posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2) {
  switch (op) {
    case OPR_AND:
      dischargevars(fs, e2);
      concat(fs, &e1->f, e2->f);
      e1->k = e2->k;
      e1->info = e2->info;
      e1->aux = e2->aux;
      e1->t = e2->t;
      break;
    case OPR_OR:
      dischargevars(fs, e2);
      concat(fs, &e1->t, e2->t);
      e1->k = e2->k;
      e1->info = e2->info;
      e1->aux = e2->aux;
      e1->f = e2->f;
      break;
    case OPR_CONCAT:
      exp2val(fs, e2);
      if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
        freeexp(fs, e1);
        SETARG_B(getcode(fs, e2), e1->info);
        e1->k = e2->k;
        e1->info = e2->info;
      } else {
        exp2nextreg(fs, e2);
        freeexp(fs, e2);
        freeexp(fs, e1);
        e1->info = codeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
        e1->k = VRELOCABLE;
      }
      break;
    default: {
      int o1 = exp2RK(fs, e1);
      int o2 = exp2RK(fs, e2);
      freeexp(fs, e2);
      freeexp(fs, e1);
      codebinop(fs, e1, op, o1, o2);
    }
  }
}

// ---------------------------------------------------------------------------
// Parser

struct LHS_assign {
  // Assignment targets parsed so far, linked newest first through stack frames of restassign.
  LHS_assign* prev;
  expdesc v;
};

void expr(LexState* ls, expdesc* v);
void chunk(LexState* ls);
void body(LexState* ls, expdesc* e, bool needself, int line);

[[noreturn]] void error_expected(LexState* ls, int token) {
  std::string m = "`" + lex_token2str(ls, token) + "' expected";
  lex_syntaxerror(ls, m.c_str());
}

bool testnext(LexState* ls, int c) {
  if (ls->t.token == c) {
    lex_next(ls);
    return true;
  }
  return false;
}

void check(LexState* ls, int c) {
  if (ls->t.token != c) error_expected(ls, c);
}

void checknext(LexState* ls, int c) {
  check(ls, c);
  lex_next(ls);
}

void check_condition(LexState* ls, bool c, const char* msg) {
  if (!c) lex_syntaxerror(ls, msg);
}

// When the opening token was on an earlier line, the message names that line.
void check_match(LexState* ls, int what, int who, int where) {
  if (!testnext(ls, what)) {
    if (where == ls->linenumber) {
      error_expected(ls, what);
    } else {
      std::string m = "`" + lex_token2str(ls, what) + "' expected (to close `" + lex_token2str(ls, who) +
                      "' at line " + std::to_string(where) + ")";
      lex_syntaxerror(ls, m.c_str());
    }
  }
}

TString* str_checkname(LexState* ls) {
  check(ls, TK_NAME);
  TString* ts = ls->t.ts;
  lex_next(ls);
  return ts;
}

void codestring(LexState* ls, expdesc* e, TString* s) { init_exp(e, VK, stringK(ls->fs, s)); }

void checkname(LexState* ls, expdesc* e) { codestring(ls, e, str_checkname(ls)); }

int registerlocalvar(LexState* ls, TString* varname) {
  FuncState* fs = ls->fs;
  fs->f->locvars.push_back(LocVar{varname, 0, 0});
  return (int)fs->f->locvars.size() - 1;
}

// Declares local slot nactvar + n without activating it. adjustlocalvars later makes it visible,
// so pending expressions still see outer names.
void new_localvar(LexState* ls, TString* name, int n) {
  FuncState* fs = ls->fs;
  lex_checklimit(ls, fs->nactvar + n + 1, MAXVARS, "local variables");
  fs->actvar[fs->nactvar + n] = registerlocalvar(ls, name);
}

void new_localvarstr(LexState* ls, const char* name, int n) { new_localvar(ls, str_new(ls->L, name), n); }

LocVar& getlocvar(FuncState* fs, int i) { return fs->f->locvars[fs->actvar[i]]; }

// Activates the last nvars declared locals and records the pc where each starts.
void adjustlocalvars(LexState* ls, int nvars) {
  FuncState* fs = ls->fs;
  fs->nactvar += nvars;
  for (; nvars; nvars--) getlocvar(fs, fs->nactvar - nvars).startpc = fs->pc;
}

void removevars(LexState* ls, int tolevel) {
  FuncState* fs = ls->fs;
  while (fs->nactvar > tolevel) getlocvar(fs, --fs->nactvar).endpc = fs->pc;
}

// Reuses an entry with the same kind and info, so each captured variable appears once. A new
// upvalue is also named in f->upvalues.
int indexupvalue(FuncState* fs, TString* name, expdesc* v) {
  Proto* f = fs->f;
  for (int i = 0; i < f->nups; i++) {
    if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->info) return i;
  }
  lex_checklimit(fs->ls, f->nups + 1, MAXUPVALUES, "upvalues");
  f->upvalues.push_back(name);
  fs->upvalues[f->nups] = *v;
  return f->nups++;
}

// Searches from the newest local, so the innermost of shadowed names wins. Names are compared by
// TString pointer.
int searchvar(FuncState* fs, TString* n) {
  for (int i = fs->nactvar - 1; i >= 0; i--)
    if (n == getlocvar(fs, i).varname) return i;
  return -1;
}

// Marks the innermost block whose entry count is at or below the variable's slot, which is the
// block that declared it. That block then emits CLOSE on exit.
void markupval(FuncState* fs, int level) {
  BlockCnt* bl = fs->bl;
  while (bl && bl->nactvar > level) bl = bl->previous;
  if (bl) bl->upval = true;
}

// Resolves a name by walking outward through enclosing functions. A local of the current function
// is VLOCAL. A match found further out becomes an upvalue in each function on the way back, and no
// match is global. Only the function where the name is used (base) adds the name as a constant.
void singlevaraux(FuncState* fs, TString* n, expdesc* var, bool base) {
  if (fs == nullptr) {
    init_exp(var, VGLOBAL, NO_REG);
    return;
  }
  int v = searchvar(fs, n);
  if (v >= 0) {
    init_exp(var, VLOCAL, v);
    if (!base) markupval(fs, v);
    return;
  }
  singlevaraux(fs->prev, n, var, false);
  if (var->k == VGLOBAL) {
    if (base) var->info = stringK(fs, n);
  } else {
    var->info = indexupvalue(fs, n, var);
    var->k = VUPVAL;
  }
}

TString* singlevar(LexState* ls, expdesc* var, bool base) {
  TString* varname = str_checkname(ls);
  singlevaraux(ls->fs, varname, var, base);
  return varname;
}

// Matches nvars targets to nexps values. For local a, b, c = f(): extra is 2, incremented to 3 for
// the call, 2 more registers are reserved and the call returns 3 values. For local a = f(), g():
// extra is 0, so g returns nothing. Non-call values are padded with nil, and surplus values are
// left for the caller to drop.
void adjust_assign(LexState* ls, int nvars, int nexps, expdesc* e) {
  FuncState* fs = ls->fs;
  int extra = nvars - nexps;
  if (e->k == VCALL) {
    extra++;
    if (extra <= 0)
      extra = 0;
    else
      reserveregs(fs, extra - 1);
    setcallreturns(fs, e, extra);
  } else {
    if (e->k != VVOID) exp2nextreg(fs, e);
    if (extra > 0) {
      int reg = fs->freereg;
      reserveregs(fs, extra);
      codenil(fs, reg, extra);
    }
  }
}

// Counts recursion depth across expressions and chunks so nested syntax cannot exceed
// LUAI_MAXPARSERLEVEL.
void enterlevel(LexState* ls) {
  if (++ls->nestlevel > LUAI_MAXPARSERLEVEL) {
    lex_errorline(ls, "chunk has too many syntax levels", lex_token2str(ls, ls->t.token).c_str(), ls->linenumber);
  }
}

void leavelevel(LexState* ls) { ls->nestlevel--; }

void enterblock(FuncState* fs, BlockCnt* bl, bool isbreakable) {
  bl->breaklist = NO_JUMP;
  bl->continuelist = NO_JUMP;
  bl->isbreakable = isbreakable;
  bl->nactvar = fs->nactvar;
  bl->upval = false;
  bl->previous = fs->bl;
  fs->bl = bl;
}

// Ends a block: its variables go out of scope and captured ones are closed.
// Loops patch their own break and continue lists.
void leaveblock(FuncState* fs) {
  // Temporaries are reset to the locals still active.
  BlockCnt* bl = fs->bl;
  fs->bl = bl->previous;
  removevars(fs->ls, bl->nactvar);
  if (bl->upval) codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
  fs->freereg = fs->nactvar;
}

// CLOSURE is followed by one instruction per upvalue that names where to capture it. MOVE names an
// enclosing local's register, and GETUPVAL names an enclosing upvalue.
void pushclosure(LexState* ls, FuncState* func, expdesc* v) {
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  f->p.push_back(func->f);
  init_exp(v, VRELOCABLE, codeABx(fs, OP_CLOSURE, 0, (int)f->p.size() - 1));
  for (int i = 0; i < func->f->nups; i++) {
    OpCode o = (func->upvalues[i].k == VLOCAL) ? OP_MOVE : OP_GETUPVAL;
    codeABC(fs, o, 0, func->upvalues[i].info, 0);
  }
}

// Makes the new function the current one in ls. close_func restores the enclosing one.
void open_func(LexState* ls, FuncState* fs) {
  Proto* f = proto_new(ls->L);
  fs->f = f;
  fs->prev = ls->fs;
  fs->ls = ls;
  fs->L = ls->L;
  ls->fs = fs;
  f->source = ls->source;
  f->maxstacksize = 2;  // registers 0 and 1 are always valid
}

// Ends every local's range, emits the final return and restores the enclosing function.
void close_func(LexState* ls) {
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  removevars(ls, 0);
  codeABC(fs, OP_RETURN, 0, 1, 0);  // final return
  proto_account(ls->L, f);
  ls->fs = fs->prev;
}

// ---------------------------------------------------------------------------
// Expressions

void luaY_field(LexState* ls, expdesc* v) {
  FuncState* fs = ls->fs;
  expdesc key;
  exp2anyreg(fs, v);
  lex_next(ls);  // skip the dot or colon
  checkname(ls, &key);
  indexed(fs, v, &key);
}

// Leaves the key as a value, usually unplaced, for a later exp2RK.
void yindex(LexState* ls, expdesc* v) {
  lex_next(ls);  // skip '['
  expr(ls, v);
  exp2val(ls->fs, v);
  checknext(ls, ']');
}

// na counts list items and nh counts named record fields. tostore counts list items not yet
// flushed by SETLIST. v holds the latest list item still unplaced, so a trailing call can expand
// to all its results.
struct ConsControl {
  expdesc v;
  expdesc* t;
  int nh;
  int na;
  int tostore;
};

// Each record field is stored with SETTABLE immediately, and its temporaries are released
// afterwards. Only name keys count toward nh.
void recfield(LexState* ls, ConsControl* cc) {
  FuncState* fs = ls->fs;
  int reg = fs->freereg;
  expdesc key, val;
  if (ls->t.token == TK_NAME) {
    lex_checklimit(ls, cc->nh, 0x7fffffff - 1, "items in a constructor");
    cc->nh++;
    checkname(ls, &key);
  } else {
    yindex(ls, &key);
  }
  checknext(ls, '=');
  int rkkey = exp2RK(fs, &key);
  expr(ls, &val);
  codeABC(fs, OP_SETTABLE, cc->t->info, rkkey, exp2RK(fs, &val));
  fs->freereg = reg;
}

// Places the previous list item in the next register. Every LFIELDS_PER_FLUSH items, SETLIST
// stores them with Bx = na - 1, the index of the last item, and the registers above the table are
// freed.
void closelistfield(FuncState* fs, ConsControl* cc) {
  if (cc->v.k == VVOID) return;
  exp2nextreg(fs, &cc->v);
  cc->v.k = VVOID;
  if (cc->tostore == LFIELDS_PER_FLUSH) {
    codeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
    cc->tostore = 0;
    fs->freereg = cc->t->info + 1;
  }
}

// A trailing call expands to all results and is stored by SETLISTO. Otherwise the remaining items
// are stored by SETLIST.
void lastlistfield(FuncState* fs, ConsControl* cc) {
  if (cc->tostore == 0) return;
  if (cc->v.k == VCALL) {
    setcallreturns(fs, &cc->v, LUA_MULTRET);
    codeABx(fs, OP_SETLISTO, cc->t->info, cc->na - 1);
  } else {
    if (cc->v.k != VVOID) exp2nextreg(fs, &cc->v);
    codeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
  }
  fs->freereg = cc->t->info + 1;
}

void listfield(LexState* ls, ConsControl* cc) {
  expr(ls, &cc->v);
  lex_checklimit(ls, cc->na, MAXARG_Bx - 1, "items in a constructor");
  cc->na++;
  cc->tostore++;
}

// Reads a numeric size hint after '&'. Values not above zero (NaN included) give 0, values above
// 1e7 give 10000000, and others are truncated, so 3.7 gives 3.
int sizehint(LexState* ls, int line) {
  lex_next(ls);  // skip '&'
  if (ls->t.token != TK_NUMBER) {
    std::string m = "size expected following & (line " + std::to_string(line) + ")";
    lex_syntaxerror(ls, m.c_str());
  }
  lua_Number n = ls->t.r;
  lex_next(ls);
  if (!(n > 0)) return 0;
  if (n > 1e7) return 10000000;
  return (int)n;
}

// NEWTABLE is emitted before the fields and its size operands are filled in afterwards. The first
// hint is for hash fields and the second for list items, and each size is the larger of its hint
// and the actual count.
void constructor(LexState* ls, expdesc* t) {
  FuncState* fs = ls->fs;
  int line = ls->linenumber;
  int pc = codeABC(fs, OP_NEWTABLE, 0, 0, 0);
  ConsControl cc;
  cc.na = cc.nh = cc.tostore = 0;
  cc.t = t;
  init_exp(t, VRELOCABLE, pc);
  init_exp(&cc.v, VVOID, 0);
  exp2nextreg(fs, t);
  checknext(ls, '{');
  int hinth = 0, hinta = 0;
  if (ls->t.token == '&') {
    hinth = sizehint(ls, line);
    if (ls->t.token == '&') hinta = sizehint(ls, line);
    if (ls->t.token == ',' || ls->t.token == ';') lex_next(ls);
  }
  do {
    closelistfield(fs, &cc);
    if (ls->t.token == '}') break;
    switch (ls->t.token) {
      case TK_NAME:
        // A name followed by '=' is a record field, else a list item.
        lex_lookahead(ls);
        if (ls->lookahead.token != '=')
          listfield(ls, &cc);
        else
          recfield(ls, &cc);
        break;
      case '[':
        recfield(ls, &cc);
        break;
      default:
        listfield(ls, &cc);
        break;
    }
  } while (testnext(ls, ',') || testnext(ls, ';'));
  check_match(ls, '}', '{', line);
  lastlistfield(fs, &cc);
  int na = cc.na > hinta ? cc.na : hinta;
  int nh = cc.nh > hinth ? cc.nh : hinth;
  SETARG_B(fs->f->code[pc], int2fb((unsigned)na));
  SETARG_C(fs->f->code[pc], int2fb((unsigned)nh));
}

// '...' ends the list. A vararg function gets a hidden local named arg after its parameters.
// numparams counts every local active at this point, including self.
void parlist(LexState* ls) {
  FuncState* fs = ls->fs;
  int nparams = 0;
  bool dots = false;
  if (ls->t.token != ')') {
    do {
      switch (ls->t.token) {
        case TK_DOTS:
          dots = true;
          lex_next(ls);
          break;
        case TK_NAME:
          new_localvar(ls, str_checkname(ls), nparams++);
          break;
        default:
          lex_syntaxerror(ls, "<name> or `...' expected");
      }
    } while (!dots && testnext(ls, ','));
  }
  adjustlocalvars(ls, nparams);
  fs->f->numparams = (uint8_t)fs->nactvar;
  fs->f->is_vararg = dots;
  if (dots) {
    new_localvarstr(ls, "arg", 0);
    adjustlocalvars(ls, 1);
  }
  reserveregs(fs, fs->nactvar);
}

// The nested function is compiled with its own FuncState. Its closure is then coded in the
// enclosing function.
void body(LexState* ls, expdesc* e, bool needself, int line) {
  FuncState new_fs;
  open_func(ls, &new_fs);
  new_fs.f->linedefined = line;
  checknext(ls, '(');
  if (needself) {
    new_localvarstr(ls, "self", 0);
    adjustlocalvars(ls, 1);
  }
  parlist(ls);
  checknext(ls, ')');
  chunk(ls);
  check_match(ls, TK_END, TK_FUNCTION, line);
  close_func(ls);
  pushclosure(ls, &new_fs, e);
}

// Every expression but the last is placed in consecutive registers. The last is left open so the
// caller can decide how many results a trailing call gives.
int explist1(LexState* ls, expdesc* v) {
  int n = 1;
  expr(ls, v);
  while (testnext(ls, ',')) {
    exp2nextreg(ls->fs, v);
    expr(ls, v);
    n++;
  }
  return n;
}

// The argument count is derived from registers: with the function at 3 and arguments in 4 and 5,
// freereg is 6, nparams 2 and B 3. C = 2 asks for one result by default. After the call only the
// base register stays reserved, since the result lands there.
void funcargs(LexState* ls, expdesc* f) {
  FuncState* fs = ls->fs;
  expdesc args;
  int line = ls->linenumber;
  switch (ls->t.token) {
    case '(': {
      // A '(' on a new line is rejected because it could start a new statement.
      if (line != ls->lastline) lex_syntaxerror(ls, "ambiguous syntax (function call x new statement)");
      lex_next(ls);
      if (ls->t.token == ')')
        args.k = VVOID;
      else {
        explist1(ls, &args);
        setcallreturns(fs, &args, LUA_MULTRET);
      }
      check_match(ls, ')', '(', line);
      break;
    }
    case '{':
      constructor(ls, &args);
      break;
    case TK_STRING:
    case TK_WSTRING:
      codestring(ls, &args, ls->t.ts);
      lex_next(ls);
      break;
    default:
      lex_syntaxerror(ls, "function arguments expected");
  }
  int base = f->info;
  int nparams;
  if (args.k == VCALL) {
    nparams = LUA_MULTRET;
  } else {
    if (args.k != VVOID) exp2nextreg(fs, &args);
    nparams = fs->freereg - (base + 1);
  }
  init_exp(f, VCALL, codeABC(fs, OP_CALL, base, nparams + 1, 2));
  fixline(fs, line);
  fs->freereg = base + 1;
}

// A parenthesized expression is reduced to a single value, so (f()) gives one result.
void prefixexp(LexState* ls, expdesc* v) {
  switch (ls->t.token) {
    case '(': {
      int line = ls->linenumber;
      lex_next(ls);
      expr(ls, v);
      check_match(ls, ')', '(', line);
      dischargevars(ls->fs, v);
      return;
    }
    case TK_NAME:
      singlevar(ls, v, true);
      return;
    default:
      lex_syntaxerror(ls, "unexpected symbol");
  }
}

// Applies suffixes repeatedly: field, index, method call or call. For example, a.b[c]:d(e) is
// handled one suffix per loop pass.
void primaryexp(LexState* ls, expdesc* v) {
  FuncState* fs = ls->fs;
  prefixexp(ls, v);
  for (;;) {
    switch (ls->t.token) {
      case '.':
        luaY_field(ls, v);
        break;
      case '[': {
        expdesc key;
        exp2anyreg(fs, v);
        yindex(ls, &key);
        indexed(fs, v, &key);
        break;
      }
      case ':': {
        expdesc key;
        lex_next(ls);
        checkname(ls, &key);
        codeself(fs, v, &key);
        funcargs(ls, v);
        break;
      }
      case '(':
      case TK_STRING:
      case TK_WSTRING:
      case '{':
        exp2nextreg(fs, v);
        funcargs(ls, v);
        break;
      default:
        return;
    }
  }
}

void simpleexp(LexState* ls, expdesc* v) {
  switch (ls->t.token) {
    case TK_NUMBER:
      init_exp(v, VK, numberK(ls->fs, ls->t.r));
      lex_next(ls);
      break;
    case TK_STRING:
    case TK_WSTRING:
      codestring(ls, v, ls->t.ts);
      lex_next(ls);
      break;
    case TK_NIL:
      init_exp(v, VNIL, 0);
      lex_next(ls);
      break;
    case TK_TRUE:
      init_exp(v, VTRUE, 0);
      lex_next(ls);
      break;
    case TK_FALSE:
      init_exp(v, VFALSE, 0);
      lex_next(ls);
      break;
    case '{':
      constructor(ls, v);
      break;
    case TK_FUNCTION:
      lex_next(ls);
      body(ls, v, false, ls->linenumber);
      break;
    default:
      primaryexp(ls, v);
      break;
  }
}

UnOpr getunopr(int op) {
  switch (op) {
    case TK_NOT:
      return OPR_NOT;
    case '-':
      return OPR_MINUS;
    default:
      return OPR_NOUNOPR;
  }
}

BinOpr getbinopr(int op) {
  switch (op) {
    case '+': return OPR_ADD;
    case '-': return OPR_SUB;
    case '*': return OPR_MULT;
    case '/': return OPR_DIV;
    case '&': return OPR_BAND;
    case '|': return OPR_BOR;
    case TK_SHL: return OPR_SHL;
    case TK_SHR: return OPR_SHR;
    case '^': return OPR_POW;
    case TK_CONCAT: return OPR_CONCAT;
    case TK_NE: return OPR_NE;
    case TK_EQ: return OPR_EQ;
    case '<': return OPR_LT;
    case TK_LE: return OPR_LE;
    case '>': return OPR_GT;
    case TK_GE: return OPR_GE;
    case TK_AND: return OPR_AND;
    case TK_OR: return OPR_OR;
    default: return OPR_NOBINOPR;
  }
}

// Binding strengths indexed by BinOpr. A left value above the right one makes an operator
// right-associative, as with ^ and .. here.
const struct {
  uint8_t left;
  uint8_t right;
} priority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7},          // + - * /
    {8, 8}, {8, 8}, {8, 8}, {8, 8},          // & | << >>
    {10, 9}, {5, 4},                         // ^ ..
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},  // comparisons
    {2, 2}, {1, 1}                           // and or
};

// Unary operators bind tighter than * but looser than ^. -a^b parses as -(a^b), since 10 > 8,
// while -a*b parses as (-a)*b.
constexpr int UNARY_PRIORITY = 8;

// Precedence climbing: operators whose left priority exceeds limit are consumed, and the right
// operand is parsed with the operator's right priority. For a + b * c, * (7 > 6) is taken inside
// the right operand of +. Returns the first operator not consumed.
BinOpr subexpr(LexState* ls, expdesc* v, int limit) {
  enterlevel(ls);
  UnOpr uop = getunopr(ls->t.token);
  if (uop != OPR_NOUNOPR) {
    lex_next(ls);
    subexpr(ls, v, UNARY_PRIORITY);
    prefix(ls->fs, uop, v);
  } else {
    simpleexp(ls, v);
  }
  BinOpr op = getbinopr(ls->t.token);
  while (op != OPR_NOBINOPR && priority[op].left > limit) {
    expdesc v2;
    lex_next(ls);
    infix(ls->fs, op, v);
    BinOpr nextop = subexpr(ls, &v2, priority[op].right);
    posfix(ls->fs, op, v, &v2);
    op = nextop;
  }
  leavelevel(ls);
  return op;
}

void expr(LexState* ls, expdesc* v) { subexpr(ls, v, -1); }

// ---------------------------------------------------------------------------
// Statements

bool block_follow(int token) {
  switch (token) {
    case TK_ELSE:
    case TK_ELSEIF:
    case TK_END:
    case TK_UNTIL:
    case TK_EOS:
      return true;
    default:
      return false;
  }
}

void block(LexState* ls) {
  FuncState* fs = ls->fs;
  BlockCnt bl;
  enterblock(fs, &bl, false);
  chunk(ls);
  leaveblock(fs);
}

// In a, i = ... the values are stored from the last target back. A local assigned in the list that
// an earlier indexed target uses as table or key would change first. Its value is copied to a
// fresh register, and those targets use the copy.
void check_conflict(LexState* ls, LHS_assign* lh, expdesc* v) {
  FuncState* fs = ls->fs;
  int extra = fs->freereg;
  bool conflict = false;
  for (; lh; lh = lh->prev) {
    if (lh->v.k == VINDEXED) {
      if (lh->v.info == v->info) {
        conflict = true;
        lh->v.info = extra;
      }
      if (lh->v.aux == v->info) {
        conflict = true;
        lh->v.aux = extra;
      }
    }
  }
  if (conflict) {
    codeABC(fs, OP_MOVE, fs->freereg, v->info, 0);
    reserveregs(fs, 1);
  }
}

// Values land in consecutive registers and are stored from the innermost level outward. Each store
// frees its register, so the outer level finds its value at freereg - 1. When the counts match,
// the last value is stored directly without a register.
void restassign(LexState* ls, LHS_assign* lh, int nvars) {
  expdesc e;
  check_condition(ls, VLOCAL <= lh->v.k && lh->v.k <= VINDEXED, "syntax error");
  if (testnext(ls, ',')) {
    LHS_assign nv;
    nv.prev = lh;
    primaryexp(ls, &nv.v);
    if (nv.v.k == VLOCAL) check_conflict(ls, lh, &nv.v);
    restassign(ls, &nv, nvars + 1);
  } else {
    checknext(ls, '=');
    int nexps = explist1(ls, &e);
    if (nexps != nvars) {
      adjust_assign(ls, nvars, nexps, &e);
      if (nexps > nvars) ls->fs->freereg -= nexps - nvars;
    } else {
      setcallreturns(ls->fs, &e, 1);
      storevar(ls->fs, &lh->v, &e);
      return;
    }
  }
  init_exp(&e, VNONRELOC, ls->fs->freereg - 1);
  storevar(ls->fs, &lh->v, &e);
}

// nil is treated as false so goiftrue emits a plain jump rather than a test. Returns the jumps
// taken when the condition is false.
int cond(LexState* ls) {
  expdesc v;
  expr(ls, &v);
  if (v.k == VNIL) v.k = VFALSE;  // `falses' are all equal here
  goiftrue(ls->fs, &v);
  patchtohere(ls->fs, v.t);
  return v.f;
}

// The target loop of break/continue N.
BlockCnt* findloop(LexState* ls, int n, const char* noloop) {
  // Counts only breakable blocks, so break 2 leaves the second enclosing loop. A syntax error
  // follows when there are not n of them.
  BlockCnt* bl = ls->fs->bl;
  for (;;) {
    while (bl && !bl->isbreakable) bl = bl->previous;
    if (!bl) lex_syntaxerror(ls, noloop);
    if (--n == 0) return bl;
    bl = bl->previous;
  }
}

// Leaving blocks early closes their variables as leaving them normally does.
// Whether one of them is captured is not known yet (a closure may follow
// later in the loop body), so the close is coded whenever the blocks left
// hold variables.
void closeleft(FuncState* fs, BlockCnt* bl) {
  if (fs->nactvar > bl->nactvar) codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
}

// The optional number after break or continue must be an integer from 1 to MAXLOOPLEVEL. Without
// it the level is 1.
int looplevel(LexState* ls) {
  if (ls->t.token != TK_NUMBER) return 1;
  lua_Number r = ls->t.r;
  if (r != std::floor(r)) lex_syntaxerror(ls, "loop block number must be integer");
  if (r < 1 || r > MAXLOOPLEVEL) lex_syntaxerror(ls, "loop block number out of range");
  lex_next(ls);
  return (int)r;
}

void breakstat(LexState* ls) {
  FuncState* fs = ls->fs;
  lex_next(ls);  // skip BREAK
  int n = looplevel(ls);
  BlockCnt* bl = findloop(ls, n, "no loop to break");
  closeleft(fs, bl);
  // The jump joins the loop's break list and is patched when the loop ends.
  concat(fs, &bl->breaklist, jump(fs));
}

void continuestat(LexState* ls) {
  FuncState* fs = ls->fs;
  lex_next(ls);  // skip CONTINUE
  int n = looplevel(ls);
  BlockCnt* bl = findloop(ls, n, "no loop to continue");
  closeleft(fs, bl);
  concat(fs, &bl->continuelist, jump(fs));
}

// Layout: condition, body, jump back to the condition. continue also goes back to the condition,
// while the condition's false exit and break land after the loop.
void whilestat(LexState* ls, int line) {
  FuncState* fs = ls->fs;
  BlockCnt bl;
  lex_next(ls);  // skip WHILE
  int whileinit = getlabel(fs);
  int condexit = cond(ls);
  enterblock(fs, &bl, true);
  checknext(ls, TK_DO);
  block(ls);
  patchlist(fs, jump(fs), whileinit);
  patchlist(fs, bl.continuelist, whileinit);
  check_match(ls, TK_END, TK_WHILE, line);
  leaveblock(fs);
  patchtohere(fs, condexit);
  patchtohere(fs, bl.breaklist);
}

// continue lands on the until condition. A false condition jumps back to the start, and break
// lands after the loop.
void repeatstat(LexState* ls, int line) {
  FuncState* fs = ls->fs;
  int repeat_init = getlabel(fs);
  BlockCnt bl;
  enterblock(fs, &bl, true);
  lex_next(ls);  // skip REPEAT
  block(ls);
  check_match(ls, TK_UNTIL, TK_REPEAT, line);
  patchtohere(fs, bl.continuelist);
  int flist = cond(ls);
  patchlist(fs, flist, repeat_init);
  leaveblock(fs);
  patchtohere(fs, bl.breaklist);
}

// Loop control values need consecutive registers, so each is placed in the next one.
void exp1(LexState* ls) {
  expdesc e;
  expr(ls, &e);
  exp2nextreg(ls->fs, &e);
}

// Loop body. The loop's variables are in scope for the whole loop, so
// closures made in the body share them: the numeric loop's variable is its
// index register (base) and the generic loop's variables start at base + 2,
// after the generator and its state. The body's own locals are fresh in every
// iteration because the body block closes them at its end.
void forbody(LexState* ls, int base, int line, int nvars, bool isnum) {
  FuncState* fs = ls->fs;
  BlockCnt bl;
  // The numeric form subtracts the step from the index and then jumps to the loop instruction at
  // the end. The generic form emits TFORPREP, whose jump is patched to TFORLOOP.
  int prep = isnum ? (codeABC(fs, OP_SUB, base, base, base + 2), jump(fs)) : codeAsBx(fs, OP_TFORPREP, base, NO_JUMP);
  enterblock(fs, &bl, true);
  checknext(ls, TK_DO);
  int bodystart = getlabel(fs);
  block(ls);
  leaveblock(fs);
  // continue lands just before the loop instruction, so it still advances the loop.
  patchtohere(fs, bl.continuelist);
  if (isnum) {
    patchtohere(fs, prep);
    int endfor = codeAsBx(fs, OP_FORLOOP, base, NO_JUMP);
    fixline(fs, line);
    patchlist(fs, endfor, bodystart);
  } else {
    fixjump(fs, prep, fs->pc);
    // The TFORPREP jump lands here, so this pc is marked as a jump target.
    getlabel(fs);
    // C is nvars - 1. It is followed by a jump back to the body start.
    codeABC(fs, OP_TFORLOOP, base, 0, nvars - 1);
    fixline(fs, line);
    patchlist(fs, jump(fs), bodystart);
  }
  patchtohere(fs, bl.breaklist);
}

void fornum(LexState* ls, TString* varname, int line) {
  FuncState* fs = ls->fs;
  // The variable, limit and step occupy base, base + 1 and base + 2 as hidden locals. A missing
  // step loads constant 1.
  int base = fs->freereg;
  new_localvar(ls, varname, 0);
  new_localvarstr(ls, "(for limit)", 1);
  new_localvarstr(ls, "(for step)", 2);
  checknext(ls, '=');
  exp1(ls);
  checknext(ls, ',');
  exp1(ls);
  if (testnext(ls, ','))
    exp1(ls);
  else {
    codeABx(fs, OP_LOADK, fs->freereg, numberK(fs, 1));
    reserveregs(fs, 1);
  }
  adjustlocalvars(ls, 3);
  forbody(ls, base, line, 1, true);
}

// The generator, its state and the first variable (the control value) come
// from the expression list; the further variables are set by each call.
void forlist(LexState* ls, const std::vector<TString*>& names, int line) {
  FuncState* fs = ls->fs;
  expdesc e;
  int base = fs->freereg;
  int nvars = (int)names.size();
  new_localvarstr(ls, "(for generator)", 0);
  new_localvarstr(ls, "(for state)", 1);
  for (int i = 0; i < nvars; i++) new_localvar(ls, names[i], 2 + i);
  checknext(ls, TK_IN);
  adjust_assign(ls, 3, explist1(ls, &e), &e);
  fs->freereg = base + 3;  // values beyond the third are dropped
  // Registers for the further variables. The first variable is the third value.
  if (nvars > 1) reserveregs(fs, nvars - 1);
  checkstack(fs, nvars > 3 ? nvars : 3);  // the generator's call and results above the variables
  adjustlocalvars(ls, 2 + nvars);
  forbody(ls, base, line, nvars, false);
}

void forstat(LexState* ls, int line) {
  FuncState* fs = ls->fs;
  BlockCnt bl;
  // The outer block holds the loop's hidden locals, so they go out of scope, with CLOSE if
  // captured, when the statement ends.
  enterblock(fs, &bl, false);
  lex_next(ls);  // skip FOR
  TString* varname = str_checkname(ls);
  switch (ls->t.token) {
    case '=':
      fornum(ls, varname, line);
      break;
    case ',':
    case TK_IN: {
      std::vector<TString*> names{varname};
      while (testnext(ls, ',')) names.push_back(str_checkname(ls));
      forlist(ls, names, line);
      break;
    }
    default:
      lex_syntaxerror(ls, "`=' or `in' expected");
  }
  check_match(ls, TK_END, TK_FOR, line);
  leaveblock(fs);
}

void test_then_block(LexState* ls, int* flist) {
  lex_next(ls);  // skip IF or ELSEIF
  *flist = cond(ls);
  checknext(ls, TK_THEN);
  block(ls);
}

// Every branch but the last ends in a jump to the end of the statement. Each false list is patched
// to the next test or to the else block. Without else, the last false list joins the escape list.
void ifstat(LexState* ls, int line) {
  FuncState* fs = ls->fs;
  int flist;
  int escapelist = NO_JUMP;
  test_then_block(ls, &flist);
  while (ls->t.token == TK_ELSEIF) {
    concat(fs, &escapelist, jump(fs));
    patchtohere(fs, flist);
    test_then_block(ls, &flist);
  }
  if (ls->t.token == TK_ELSE) {
    concat(fs, &escapelist, jump(fs));
    patchtohere(fs, flist);
    lex_next(ls);
    block(ls);
  } else {
    concat(fs, &escapelist, flist);
  }
  patchtohere(fs, escapelist);
  check_match(ls, TK_END, TK_IF, line);
}

void localfunc(LexState* ls) {
  expdesc v, b;
  FuncState* fs = ls->fs;
  // The local is active before the body is parsed, so the function can refer to itself.
  new_localvar(ls, str_checkname(ls), 0);
  init_exp(&v, VLOCAL, fs->freereg);
  reserveregs(fs, 1);
  adjustlocalvars(ls, 1);
  body(ls, &b, false, ls->linenumber);
  storevar(fs, &v, &b);
  // The debug range of the local starts after the closure is stored.
  getlocvar(fs, fs->nactvar - 1).startpc = fs->pc;
}

// Locals are activated only after their expressions, so local x = x reads the outer x.
void localstat(LexState* ls) {
  int nvars = 0;
  int nexps;
  expdesc e;
  do {
    new_localvar(ls, str_checkname(ls), nvars++);
  } while (testnext(ls, ','));
  if (testnext(ls, '=')) {
    nexps = explist1(ls, &e);
  } else {
    e.k = VVOID;
    nexps = 0;
  }
  adjust_assign(ls, nvars, nexps, &e);
  adjustlocalvars(ls, nvars);
}

// Handles a.b.c and a.b:c. A ':' part makes the body take a hidden self parameter.
bool funcname(LexState* ls, expdesc* v) {
  bool needself = false;
  singlevar(ls, v, true);
  while (ls->t.token == '.') luaY_field(ls, v);
  if (ls->t.token == ':') {
    needself = true;
    luaY_field(ls, v);
  }
  return needself;
}

void funcstat(LexState* ls, int line) {
  expdesc v, b;
  lex_next(ls);  // skip FUNCTION
  bool needself = funcname(ls, &v);
  body(ls, &b, needself, line);
  storevar(ls->fs, &v, &b);
  // The store is reported at the line of the function keyword.
  fixline(ls->fs, line);
}

void exprstat(LexState* ls) {
  FuncState* fs = ls->fs;
  LHS_assign v;
  primaryexp(ls, &v.v);
  // A call used as a statement keeps none of its results.
  if (v.v.k == VCALL) {
    setcallreturns(fs, &v.v, 0);
  } else {
    v.prev = nullptr;
    restassign(ls, &v, 1);
  }
}

// A sole call is turned into a tail call. Multiple values sit in consecutive registers from
// nactvar, since temporaries restart there each statement. B holds nret + 1.
void retstat(LexState* ls) {
  FuncState* fs = ls->fs;
  expdesc e;
  int first, nret;
  lex_next(ls);  // skip RETURN
  if (block_follow(ls->t.token) || ls->t.token == ';') {
    first = nret = 0;
  } else {
    nret = explist1(ls, &e);
    if (e.k == VCALL) {
      setcallreturns(fs, &e, LUA_MULTRET);
      if (nret == 1) {
        SET_OPCODE(getcode(fs, &e), OP_TAILCALL);
      }
      first = fs->nactvar;
      nret = LUA_MULTRET;
    } else if (nret == 1) {
      first = exp2anyreg(fs, &e);
    } else {
      exp2nextreg(fs, &e);
      first = fs->nactvar;
    }
  }
  codeABC(fs, OP_RETURN, first, nret + 1, 0);
}

// Returns true for return, break and continue, which end the enclosing chunk.
bool statement(LexState* ls) {
  int line = ls->linenumber;
  switch (ls->t.token) {
    case TK_IF:
      ifstat(ls, line);
      return false;
    case TK_WHILE:
      whilestat(ls, line);
      return false;
    case TK_DO:
      lex_next(ls);
      block(ls);
      check_match(ls, TK_END, TK_DO, line);
      return false;
    case TK_FOR:
      forstat(ls, line);
      return false;
    case TK_REPEAT:
      repeatstat(ls, line);
      return false;
    case TK_FUNCTION:
      funcstat(ls, line);
      return false;
    case TK_LOCAL:
      lex_next(ls);
      if (testnext(ls, TK_FUNCTION))
        localfunc(ls);
      else
        localstat(ls);
      return false;
    case TK_RETURN:
      retstat(ls);
      return true;
    case TK_BREAK:
      breakstat(ls);
      return true;
    case TK_CONTINUE:
      continuestat(ls);
      return true;
    default:
      exprstat(ls);
      return false;
  }
}

void chunk(LexState* ls) {
  bool islast = false;
  enterlevel(ls);
  while (!islast && !block_follow(ls->t.token)) {
    islast = statement(ls);
    testnext(ls, ';');
    // Temporaries from the statement are released before the next one.
    ls->fs->freereg = ls->fs->nactvar;
  }
  leavelevel(ls);
}

}  // namespace

// Compiles a whole source stream into the main function's Proto. A token left over after the main
// chunk is a syntax error.
Proto* y_parser(lua_State* L, ZIO* z, const char* name) {
  LexState lexstate;
  FuncState funcstate;
  lex_setinput(L, &lexstate, z, str_new(L, name));
  open_func(&lexstate, &funcstate);
  funcstate.f->is_vararg = 0;  // the main chunk takes no arguments here
  lex_next(&lexstate);
  chunk(&lexstate);
  check_condition(&lexstate, lexstate.t.token == TK_EOS, "`<eof>' expected");
  close_func(&lexstate);
  return funcstate.f;
}

}  // namespace lkl
