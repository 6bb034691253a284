// Run-time error messages with variable names and positions, and the
// debug-information queries of the native interface.
#include <cstdio>

#include "script/lang/opcodes.h"
#include "script/lang/state.h"

namespace lkl {

// Valid only for frames running a script function; callers check CIST_LUA first.
static inline Proto* ci_proto(CallInfo* ci) { return static_cast<LClosure*>(clvalue(ci->func))->p; }

// savedpc points past the instruction being executed, hence the -1; native frames and frames
// without a saved pc give -1.
static int currentpc(CallInfo* ci) {
  if (!(ci->state & CIST_LUA) || ci->savedpc == nullptr) return -1;
  return (int)(ci->savedpc - ci_proto(ci)->code.data()) - 1;
}

int g_currentline(lua_State* L, CallInfo* ci) {
  (void)L;
  int pc = currentpc(ci);
  if (pc < 0) return -1;
  Proto* p = ci_proto(ci);
  // lineinfo has one entry per instruction; a pc beyond it gives -1.
  if ((size_t)pc < p->lineinfo.size()) return p->lineinfo[pc];
  return -1;
}

// Index of the instruction before `lastpc` that last wrote register `reg`.
static int findsetreg(const Proto* p, int lastpc, int reg) {
  // Later writers overwrite earlier ones, so the result is the last write before lastpc, or -1.
  // LOADNIL with a=2, b=4 counts for registers 2 to 4, and calls write every register from a up.
  int setreg = -1;
  for (int pc = 0; pc < lastpc; pc++) {
    Instruction i = p->code[pc];
    OpCode op = GET_OPCODE(i);
    int a = GETARG_A(i);
    switch (op) {
      case OP_LOADNIL:
        if (a <= reg && reg <= GETARG_B(i)) setreg = pc;
        break;
      case OP_TFORLOOP:
        if (reg >= a + 2) setreg = pc;
        break;
      case OP_CALL:
      case OP_TAILCALL:
        if (reg >= a) setreg = pc;
        break;
      case OP_JMP:
      case OP_SETGLOBAL:
      case OP_SETUPVAL:
      case OP_SETTABLE:
      case OP_EQ:
      case OP_LT:
      case OP_LE:
      case OP_RETURN:
      case OP_SETLIST:
      case OP_SETLISTO:
      case OP_CLOSE:
      case OP_FORLOOP:
      case OP_TFORPREP:
        // Of these opcodes only FORLOOP writes a register, its counter at a.
        if (op == OP_FORLOOP && reg == a) setreg = pc;
        break;
      case OP_SELF:
        if (reg == a || reg == a + 1) setreg = pc;
        break;
      default:
        if (reg == a) setreg = pc;
        break;
    }
  }
  return setreg;
}

static const char* kname(const Proto* p, int c) {
  // Operands of MAXSTACK or more name constants: MAXSTACK + 3 reads k[3], provided it is a string.
  if (c >= MAXSTACK) {
    int k = c - MAXSTACK;
    if (k < (int)p->k.size() && ttisstring(&p->k[k])) return getstr(tsvalue(&p->k[k]));
  }
  return "?";
}

static const char* getobjname(CallInfo* ci, int stackpos, const char** name, int depth = 0) {
  // Only script frames carry register names; depth caps the search.
  if (!(ci->state & CIST_LUA) || depth > 10) return nullptr;
  Proto* p = ci_proto(ci);
  int pc = currentpc(ci);
  if (pc < 0 || pc >= (int)p->code.size()) return nullptr;
  *name = getlocalname(p, stackpos + 1, pc);
  if (*name) return "local";
  int setpc = findsetreg(p, pc, stackpos);
  if (setpc < 0) return nullptr;
  Instruction i = p->code[setpc];
  switch (GET_OPCODE(i)) {
    case OP_GETGLOBAL: {
      int g = GETARG_Bx(i);
      if (g < (int)p->k.size() && ttisstring(&p->k[g])) {
        *name = getstr(tsvalue(&p->k[g]));
        return "global";
      }
      return nullptr;
    }
    case OP_MOVE: {
      int a = GETARG_A(i), b = GETARG_B(i);
      // A move from a lower register is named after the local held there at that instruction.
      if (b < a) {
        const char* nm = getlocalname(p, b + 1, setpc);
        if (nm) {
          *name = nm;
          return "local";
        }
      }
      return nullptr;
    }
    case OP_GETTABLE:
      *name = kname(p, GETARG_C(i));
      return "field";
    case OP_GETUPVAL: {
      int b = GETARG_B(i);
      if (b < (int)p->upvalues.size() && p->upvalues[b]) {
        *name = getstr(p->upvalues[b]);
        return "upvalue";
      }
      return nullptr;
    }
    case OP_SELF:
      *name = kname(p, GETARG_C(i));
      return "method";
    default:
      return nullptr;
  }
}

// Names a frame by the call instruction its caller is executing; the base frame, native callers
// and non-call instructions give nullptr.
const char* g_getfuncname(lua_State* L, CallInfo* ci, const char** name) {
  if (ci == L->base_ci) return nullptr;
  CallInfo* prev = ci - 1;
  if (!(prev->state & CIST_LUA)) return nullptr;
  int pc = currentpc(prev);
  Proto* p = ci_proto(prev);
  if (pc < 0 || pc >= (int)p->code.size()) return nullptr;
  Instruction i = p->code[pc];
  if (GET_OPCODE(i) == OP_CALL || GET_OPCODE(i) == OP_TAILCALL) return getobjname(prev, GETARG_A(i), name);
  return nullptr;
}

// out owns the text, so the returned pointer lives as long as out. Values outside the current
// script frame's registers give an empty string.
static const char* varinfo(lua_State* L, const TValue* o, std::string& out) {
  CallInfo* ci = L->ci;
  if (!(ci->state & CIST_LUA)) return "";
  if (o >= ci->base && o < ci->top) {
    const char* name = nullptr;
    const char* kind = getobjname(ci, (int)(o - ci->base), &name);
    if (kind && name) {
      out = std::string(" ") + kind + " `" + name + "'";
      return out.c_str();
    }
  }
  return "";
}

// Produces messages such as attempt to call global `foo' (a nil value), or attempt to call a nil
// value when no name is known.
void g_typeerror(lua_State* L, const TValue* o, const char* op) {
  std::string vi;
  const char* info = varinfo(L, o, vi);
  const char* t = obj_typename(o);
  if (*info)
    g_runerror(L, "attempt to %s%s (a %s value)", op, info, t);
  else
    g_runerror(L, "attempt to %s a %s value", op, t);
}

void g_concaterror(lua_State* L, TValue* p1, TValue* p2) {
  // Blames the first operand unless it is a string or number, in which case it blames the second.
  if (ttisstring(p1) || ttiswstring(p1) || ttisnumber(p1)) p1 = p2;
  g_typeerror(L, p1, "concatenate");
}

void g_aritherror(lua_State* L, const TValue* p1, const TValue* p2) {
  TValue temp;
  // Blames the first operand if it cannot become a number, otherwise the second.
  if (v_tonumber(p1, &temp) == nullptr) p2 = p1;
  g_typeerror(L, p2, "perform arithmetic on");
}

void g_ordererror(lua_State* L, const TValue* p1, const TValue* p2) {
  const char* t1 = obj_typename(p1);
  const char* t2 = obj_typename(p2);
  // The third characters are compared first as a cheap test before strcmp.
  if (t1[2] == t2[2] && std::strcmp(t1, t2) == 0)
    g_runerror(L, "attempt to compare two %s values", t1);
  else
    g_runerror(L, "attempt to compare %s with %s", t1, t2);
}

void g_errormsg(lua_State* L) {
  // With a handler set, it is called with the message as its only argument, and its single result
  // becomes the error object. A handler that is not a function turns this into error-in-error.
  if (L->errfunc != 0) {
    TValue* errfunc = restorestack(L, L->errfunc);
    if (!ttisfunction(errfunc)) d_throw(L, LUA_ERRERR);
    L->top[0] = L->top[-1];
    L->top[-1] = *errfunc;
    incr_top(L);
    d_call(L, L->top - 2, 1);
  }
  d_throw(L, LUA_ERRRUN);
}

void g_runerror(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char* msg = pushvfstring(L, fmt, argp);
  va_end(argp);
  CallInfo* ci = L->ci;
  // Script frames get a chunk:line: prefix: the unprefixed message is popped and the prefixed one
  // pushed in its place.
  if (ci->state & CIST_LUA) {
    char buff[LUA_IDSIZE];
    Proto* p = ci_proto(ci);
    chunkid(buff, p->source ? getstr(p->source) : "?", LUA_IDSIZE);
    int line = g_currentline(L, ci);
    std::string s = msg;
    L->top--;
    pushfstring(L, "%s:%d: %s", buff, line, s.c_str());
  }
  g_errormsg(L);
}

}  // namespace lkl

using namespace lkl;

int lua_getstack(lua_State* L, int level, lua_Debug* ar) {
  // Level 0 is the running frame; levels reaching the base frame do not exist and return 0.
  if (level < 0) return 0;
  CallInfo* ci = L->ci - level;
  if (ci <= L->base_ci) return 0;
  ar->i_ci = (int)(ci - L->base_ci);
  return 1;
}

static void funcinfo(lua_Debug* ar, const TValue* func) {
  Closure* cl = clvalue(func);
  if (cl->isC) {
    ar->source = "=[C]";
    ar->linedefined = -1;
    ar->what = "C";
  } else {
    Proto* p = static_cast<LClosure*>(cl)->p;
    ar->source = p->source ? getstr(p->source) : "=?";
    ar->linedefined = p->linedefined;
    // linedefined 0 marks a chunk's main function.
    ar->what = (ar->linedefined == 0) ? "main" : "Lua";
  }
  chunkid(ar->short_src, ar->source, LUA_IDSIZE);
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
  const TValue* func;
  CallInfo* ci = nullptr;
  TValue fval;
  // A leading '>' takes the function from the top of the stack and pops it. With no frame, the
  // line is -1 and the name is empty.
  if (*what == '>') {
    fval = L->top[-1];
    L->top--;
    func = &fval;
    what++;
    if (!ttisfunction(func)) return 0;
  } else {
    if (ar->i_ci <= 0 || ar->i_ci > L->ci - L->base_ci) return 0;
    ci = L->base_ci + ar->i_ci;
    func = ci->func;
    if (!ttisfunction(func)) return 0;
  }
  for (; *what; what++) {
    switch (*what) {
      case 'S':
        funcinfo(ar, func);
        break;
      case 'l':
        ar->currentline = ci ? g_currentline(L, ci) : -1;
        break;
      case 'u':
        ar->nups = clvalue(func)->nupvalues;
        break;
      case 'n': {
        const char* name = nullptr;
        ar->namewhat = ci ? g_getfuncname(L, ci, &name) : nullptr;
        if (ar->namewhat == nullptr) {
          ar->namewhat = "";
          ar->name = nullptr;
        } else {
          ar->name = name;
        }
        break;
      }
      case 'f':
        break;
      // An unknown option returns 0, leaving the fields from earlier options filled.
      default:
        return 0;
    }
  }
  return 1;
}
