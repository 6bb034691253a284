/*
 * Defines the opcode set and the packing of 32-bit instructions: CREATE_ABC and CREATE_ABx build a
 * word, SETARG_* patch one field in place, and GET_OPCODE and GETARG_* read fields back. sBx is
 * stored biased by MAXARG_sBx, so signed offsets fit the unsigned Bx field.
 */
#pragma once
// Instruction format of the register machine: 32-bit words holding the
// opcode (6 bits, lowest), C (9 bits), B (9 bits) and A (8 bits, highest);
// Bx and sBx span B and C.
#include "script/lang/object.h"

namespace lkl {

enum OpCode {
  OP_MOVE,
  OP_LOADK,
  OP_LOADBOOL,
  OP_LOADNIL,
  OP_GETUPVAL,
  OP_GETGLOBAL,
  OP_GETTABLE,
  OP_SETGLOBAL,
  OP_SETUPVAL,
  OP_SETTABLE,
  OP_NEWTABLE,
  OP_SELF,
  OP_ADD,
  OP_SUB,
  OP_MUL,
  OP_DIV,
  OP_BAND,
  OP_BOR,
  OP_SHL,
  OP_SHR,
  OP_POW,
  OP_UNM,
  OP_NOT,
  OP_CONCAT,
  OP_JMP,
  OP_EQ,
  OP_LT,
  OP_LE,
  OP_TEST,
  OP_CALL,
  OP_TAILCALL,
  OP_RETURN,
  OP_FORLOOP,
  OP_TFORLOOP,
  OP_TFORPREP,
  OP_SETLIST,
  OP_SETLISTO,
  OP_CLOSE,
  OP_CLOSURE,
  // NUM_OPCODES is 39, which fits the 6-bit opcode field (at most 63).
  NUM_OPCODES
};

constexpr int SIZE_C = 9;
constexpr int SIZE_B = 9;
constexpr int SIZE_Bx = SIZE_C + SIZE_B;
constexpr int SIZE_A = 8;
constexpr int SIZE_OP = 6;
constexpr int POS_C = SIZE_OP;
constexpr int POS_B = POS_C + SIZE_C;
constexpr int POS_Bx = POS_C;
// A starts at bit 6 + 9 + 9 = 24, so its 8 bits end exactly at bit 31.
constexpr int POS_A = POS_B + SIZE_B;

constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;
// MAXARG_Bx is 262143 and MAXARG_sBx is 131071, so sBx spans -131071..131072.
constexpr int MAXARG_sBx = MAXARG_Bx >> 1;
constexpr int MAXARG_A = (1 << SIZE_A) - 1;
constexpr int MAXARG_B = (1 << SIZE_B) - 1;
constexpr int MAXARG_C = (1 << SIZE_C) - 1;
constexpr int NO_REG = MAXARG_A;

// Entries per OP_SETLIST flush.
constexpr int LFIELDS_PER_FLUSH = 32;

inline OpCode GET_OPCODE(Instruction i) { return (OpCode)(i & 0x3f); }
// No mask is needed, because A holds the top bits and the shift drops the rest.
inline int GETARG_A(Instruction i) { return (int)(i >> POS_A); }
inline int GETARG_B(Instruction i) { return (int)((i >> POS_B) & MAXARG_B); }
inline int GETARG_C(Instruction i) { return (int)((i >> POS_C) & MAXARG_C); }
inline int GETARG_Bx(Instruction i) { return (int)((i >> POS_Bx) & MAXARG_Bx); }
// Example: a stored Bx of 131070 decodes as 131070 - 131071 = -1.
inline int GETARG_sBx(Instruction i) { return GETARG_Bx(i) - MAXARG_sBx; }

inline void SET_OPCODE(Instruction& i, OpCode o) { i = (i & ~0x3fu) | (Instruction)o; }
// The field is cleared, then the new value is ORed in. A value wider than the field spills into
// the bits above it.
inline void SETARG_A(Instruction& i, int a) { i = (i & ~((Instruction)MAXARG_A << POS_A)) | ((Instruction)a << POS_A); }
inline void SETARG_B(Instruction& i, int b) { i = (i & ~((Instruction)MAXARG_B << POS_B)) | ((Instruction)b << POS_B); }
inline void SETARG_C(Instruction& i, int c) { i = (i & ~((Instruction)MAXARG_C << POS_C)) | ((Instruction)c << POS_C); }
inline void SETARG_Bx(Instruction& i, int b) { i = (i & ~((Instruction)MAXARG_Bx << POS_Bx)) | ((Instruction)b << POS_Bx); }
inline void SETARG_sBx(Instruction& i, int b) { SETARG_Bx(i, b + MAXARG_sBx); }

inline Instruction CREATE_ABC(OpCode o, int a, int b, int c) {
  return (Instruction)o | ((Instruction)a << POS_A) | ((Instruction)b << POS_B) | ((Instruction)c << POS_C);
}
inline Instruction CREATE_ABx(OpCode o, int a, int bc) {
  return (Instruction)o | ((Instruction)a << POS_A) | ((Instruction)bc << POS_Bx);
}

// Operand B/C values of MAXSTACK and above name constants.
constexpr int RK_CONST = 250;
// With 9-bit B and C, values 250..511 name constants, so registers must stay below 250.
inline bool ISK(int x) { return x >= RK_CONST; }

enum OpMode { iABC, iABx, iAsBx };

}  // namespace lkl
