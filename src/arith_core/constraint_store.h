// The constraint store: the numbered rows of one math solver.
//
// Each row states p REL 0 for a polynomial p over x1, x2, ... and a relation
// code. The math-solver front adds one row per arithmetic literal; the
// layered solver hands row numbers to the sub-solvers, which read the rows
// through the accessors below. Rows are numbered from 1 and never removed or
// changed once added: backtracking removes row numbers from the solvers'
// stacks, not rows from the store. In traces rows are c1, c2, ... and
// variables x1, x2, ....
//
// The accessors take row numbers and variable indexes without further
// checks beyond an internal-error stop on a row that does not exist; callers
// pass 1 <= i <= n for coefficients (0 names the constant entry where stated).
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arith_core/polynomial.h"

// Relation codes. ">" and ">=" are stored as "<" and "<=" of the negated
// polynomial, so a stored row carries only MS_LT, MS_EQ, MS_LE or MS_NE.
enum MsRelation {
    MS_LT = 1,  // "<"
    MS_EQ = 2,  // "="
    MS_LE = 3,  // "<="
    MS_GT = 4,  // ">"
    MS_NE = 5,  // "!="
    MS_GE = 6   // ">="
};

// Kind bits of a row.
enum {
    MSX_LINEAR = 0x1,    // p has degree below 2
    MSX_BF = 0xC,        // linear, not "!=", p of difference or bound form
    MSX_INTEGER = 0x10,  // linear, every variable with a non-zero coefficient is integer
    MSX_REAL = 0x20      // linear, every variable with a non-zero coefficient is real
};

// One non-zero entry i >= 1 of a row's coefficient row.
struct MsxCoefficient {
    int var;
    mpq_class value;
};

// One row p REL 0.
struct StoredConstraint {
    Polynomial p;  // owned by the store
    // The coefficient row, computed when the row is added: entry 0 is the
    // constant term, entry i (1 <= i <= n) is poly_coefficient(p, i). Kept
    // sparse: `constant` is entry 0 and `coefficients` holds the non-zero
    // entries 1..n by ascending index; every other entry is 0.
    mpq_class constant;
    std::vector<MsxCoefficient> coefficients;
    int relation = 0;  // 1, 2, 3 or 5 (0 when the front had no relation)
    int n = -1;        // poly_highest_variable(p)
    int kind = 0;      // MSX_ bits; 0 for a row that is not linear
};

// The table of rows. Invariant: rows.size() == count + 1 (entry 0 holds no
// row); integer_marks has an entry for every variable index up to
// variable_count (entry 0 belongs to no variable) and grows with it.
struct ConstraintStorage {
    int count = 0;        // number of the last row
    int capacity = 1024;  // rows held before the table doubles
    std::vector<StoredConstraint> rows;
    int variable_count = 0;  // highest variable index seen in a row or marked
    std::vector<char> integer_marks;
    int all_real = 0;  // every variable is real
    int all_int = 0;   // every variable is integer (unless all_real)
};

// An empty store: capacity 1024, no rows, no variables, both switches off.
ConstraintStorage *msx_create();
// Frees the rows and the store; null is ignored.
void msx_destroy(ConstraintStorage *store);

// Adds the row lhs - rhs REL 0 and returns its number (every call makes a
// new row). relation is 1..6: ">" (4) and ">=" (6) become "<" and "<=" of
// the negated difference. lhs and rhs are not changed.
int msx_add(ConstraintStorage *store, const Polynomial *lhs, int relation, const Polynomial *rhs);

// Raises the variable count to n when lower and marks x_n integer (n >= 1).
void msx_mark_integer(ConstraintStorage *store, int n);
// All-real on and all-integer off, or the reverse.
void msx_set_all_real(ConstraintStorage *store);
void msx_set_all_int(ConstraintStorage *store);

// x_i is integer when the all-real switch is off and either the all-integer
// switch is on or x_i carries an integer mark.
bool msx_is_integer_variable(const ConstraintStorage *store, int i);

int msx_row_count(const ConstraintStorage *store);
int msx_variable_count(const ConstraintStorage *store);

// Kind tests of a row: MSX_LINEAR; either bit of MSX_BF; MSX_INTEGER; MSX_REAL.
bool msx_is_linear(const ConstraintStorage *store, int row);
bool msx_is_bf(const ConstraintStorage *store, int row);
bool msx_is_integer(const ConstraintStorage *store, int row);
bool msx_is_real(const ConstraintStorage *store, int row);
// A linear row that mixes integer and real variables (neither MSX_INTEGER
// nor MSX_REAL).
bool msx_is_mixed(const ConstraintStorage *store, int row);
int msx_kind(const ConstraintStorage *store, int row);

// The stored relation code, and its text: "<", "=", "<=", ">", "!=", ">="
// for codes 1 to 6, "?" otherwise.
int msx_relation(const ConstraintStorage *store, int row);
const char *msx_relation_text(const ConstraintStorage *store, int row);
const char *msx_relation_code_text(int code);

// The stored n (poly_highest_variable of the row's polynomial), and the
// same computed again from the polynomial.
int msx_row_length(const ConstraintStorage *store, int row);
int msx_highest_variable(const ConstraintStorage *store, int row);

// The row's polynomial: read in place (owned by the store, valid for the
// store's life) or copied into out.
const Polynomial *msx_polynomial(const ConstraintStorage *store, int row);
void msx_copy_polynomial(Polynomial *out, const ConstraintStorage *store, int row);

// The coefficient of x_i (i >= 1) and the constant term, as doubles
// (truncating conversion).
double msx_coefficient_double(const ConstraintStorage *store, int row, int i);
double msx_constant_double(const ConstraintStorage *store, int row);

// Entry i (0 for the constant) and entry 0 of the coefficient row, exactly.
void msx_copy_coefficient(mpq_class &out, const ConstraintStorage *store, int row, int i);
void msx_copy_constant(mpq_class &out, const ConstraintStorage *store, int row);

// The numerator of entry i (0 for the constant) or of entry 0 as a signed
// 32-bit integer: the sign with the low 31 bits of the magnitude; the
// denominator is ignored.
std::int32_t msx_coefficient_int(const ConstraintStorage *store, int row, int i);
std::int32_t msx_constant_int(const ConstraintStorage *store, int row);

// Entry i (0 for the constant) of the coefficient row is zero.
bool msx_coefficient_is_zero(const ConstraintStorage *store, int row, int i);

// The least common multiple of the denominators of the coefficients of p
// (1 for the zero polynomial): p times it has integral coefficients and the
// same sign everywhere.
mpz_class msx_denominator_lcm(const Polynomial *p);

// A linear row scaled to integers: the row's polynomial times the least
// common multiple of its denominators, as the non-zero coefficients by
// ascending variable and the constant. Over integer variables the scaled
// form takes integral values at integral points, so "< 0" is "<= -1".
struct MsxIntegralRow {
    std::vector<std::pair<int, mpz_class>> terms;
    mpz_class constant;
};
void msx_integral_row(MsxIntegralRow &out, const ConstraintStorage *store, int row);

// Prints the row on the output stream (msg_out), without a newline: the
// polynomial as poly_print prints it, " < ", " = ", " <= ", " > ", " != "
// or " >= " (" ? " otherwise) and "0", e.g. "-3+-1*x2+1*x1 <= 0".
void msx_print_constraint(const ConstraintStorage *store, int row);
// The text msx_print_constraint prints.
std::string msx_sprint_constraint(const ConstraintStorage *store, int row);

// The six "MS: # ..." statistics lines, counted over all rows.
void msx_statistics(const ConstraintStorage *store);
// The status dump: variables with their integer marks, then every row with
// its kind bits.
void msx_status(const ConstraintStorage *store);
