// The bits of the math solver's flag word, set by the command line and read
// by the layered math solver.
#pragma once

// Bits of the math solver's flag word.
typedef int MsFlags;
enum : int {
    MS_BF = 0x1,             // difference-logic sub-solver
    MS_CW = 0x2,             // simplex sub-solver
    MS_LP = 0x4,             // linear-programming sub-solver
    MS_QP = 0x8,             // nonlinear sub-solver
    MS_ALL_REAL = 0x20,      // every variable is real
    MS_ALL_INT = 0x40,       // every variable is integer
    MS_EP_OFF = 0x80,        // early checks answer 1 at once
    MS_EP_FULL = 0x100,      // early checks are complete checks
    MS_CW_RA = 0x200,        // random access in the simplex sub-solver
    MS_HASH = 0x400,         // result cache for early checks
    MS_CW_INT = 0x800,       // integer handler of the simplex sub-solver
    MS_OO = 0x1000,          // integer-set sub-solver
    MS_CW_DISEQ_EP = 0x2000, // kept in the flags; nothing reads it
    MS_CW_FAST_NE = 0x4000,  // fast disequality handling in the simplex sub-solver
    MS_SUBSOLVERS = MS_BF | MS_CW | MS_LP | MS_QP | MS_OO
};
