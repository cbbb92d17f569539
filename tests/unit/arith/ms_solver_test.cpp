// The math-solver front over a term bank: literals to rows, variable
// numbering, backtrack points, conflict literals, values, unsupported terms
// and traces.
#include "arith/ms_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "../support/pow2.h"
#include "arith/ms_globals.h"
#include "simplex/cw_solver.h"
#include "terms/terms.h"
#include "util/msg.h"

namespace {

// Each test gets a fresh signature and term bank holding integer x, y and real r, s. TearDown
// destroys ms, so a test that destroys its own solver must set ms to nullptr first. TearDown also
// restores output_level, which the trace test changes.
struct MsFront : ::testing::Test {
    signature *sig = nullptr;
    tb_bank *bank = nullptr;
    tb_term *x, *y, *r, *s;
    MathSolver *ms = nullptr;
    // The last atom number that atom() handed out. Numbering starts at 1, so the first atom's
    // literals are 1 and -1.
    int atoms = 0;
    MsgCapture capture;
    // Read when the fixture is built, before any test body changes output_level.
    unsigned saved_level = output_level;

    void SetUp() override {
        msg_program = "quennar";
        sig = sig_new_predefined();
        bank = tb_bank_new(sig);
        x = tb_declare_int(bank, "x");
        y = tb_declare_int(bank, "y");
        r = tb_declare_real(bank, "r");
        s = tb_declare_real(bank, "s");
    }
    void TearDown() override {
        ms_destroy(ms);
        tb_bank_free(bank);
        sig_free(sig);
        output_level = saved_level;
    }
    // Gives the atom the next atom number and answers it.
    int atom(tb_term *a) {
        // The counter is raised first so no atom gets 0: a literal carries its polarity in its
        // sign, and 0 would have none.
        tb_set_index(bank, a, ++atoms);
        return atoms;
    }
    tb_term *num(const char *text) { return tb_mk_number(bank, text); }
    // Prints a row of the top level's store with the constant first, e.g. "-1*x2+1*x1 = 0".
    std::string row_text(int row) { return msx_sprint_constraint(ms_top(ms)->store, row); }
    std::vector<int> conflict_literals() {
        vec *v = vec_new();
        // The solver appends the conflict literals to v and answers how many it appended. Since v
        // starts empty, that must equal v's count.
        int k = ms_push_conflict_set(ms, v);
        std::vector<int> lits;
        // Each literal is stored as an integer inside a pointer slot, so it is cast back through
        // intptr_t.
        for (int i = 0; i < v->count; ++i) lits.push_back((int)reinterpret_cast<std::intptr_t>(v->items[i]));
        EXPECT_EQ(k, v->count);
        vec_free(v);
        return lits;
    }
};

// ---------------------------------------------------------------------------
// Literals to rows

TEST_F(MsFront, EachPolarityOfEachRelationGetsItsRow) {
    struct Case {
        const char *op;
        const char *positive;
        const char *negative;
    };
    // Rows of r OP s (r is x1, s is x2): lhs - rhs REL 0, ">" and ">="
    // stored as "<" and "<=" of the negation.
    const Case cases[] = {
        {"=", "-1*x2+1*x1 = 0", "-1*x2+1*x1 != 0"},  {"!=", "-1*x2+1*x1 != 0", "-1*x2+1*x1 = 0"},
        {"<=", "-1*x2+1*x1 <= 0", "1*x2+-1*x1 < 0"}, {">=", "1*x2+-1*x1 <= 0", "-1*x2+1*x1 < 0"},
        {"<", "-1*x2+1*x1 < 0", "1*x2+-1*x1 <= 0"},  {">", "1*x2+-1*x1 < 0", "-1*x2+1*x1 <= 0"},
    };
    ms = ms_create(bank, MS_LP);
    // Every case makes a fresh atom over the same r and s, yet variable_count stays 2: each symbol
    // is numbered once, on first use.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        int a = atom(tb_mk_relation(bank, c.op, r, s));
        // ms_literal_constraint builds the row of a literal without pushing it onto the stack.
        EXPECT_EQ(row_text(ms_literal_constraint(ms, a)), c.positive);
        EXPECT_EQ(row_text(ms_literal_constraint(ms, -a)), c.negative);
    }
    EXPECT_EQ(ms->variable_count, 2);
}

TEST_F(MsFront, LiteralsMakeTheirRowOnceAndReuseItAfterAPop) {
    ms = ms_create(bank, MS_LP);
    // Atoms 1 to 4 make no rows, but they push a's number to 5. Its literals therefore sit at
    // slots 11 and 12 of literal_rows, and their rows, the first ones made, are 1 and 2.
    for (int i = 0; i < 4; ++i) atom(tb_mk_le(bank, x, tb_mk_int(bank, i)));
    int a = atom(tb_mk_lt(bank, x, y));  // atom 5
    ms_add_constraint(ms, a);
    ms_add_constraint(ms, -a);
    EXPECT_EQ(ivec_get(ms->literal_rows, 11), 1);  // +5
    EXPECT_EQ(ivec_get(ms->literal_rows, 12), 2);  // -5
    // row_literals maps the other way: row 2 belongs to literal -5.
    EXPECT_EQ(ivec_get(ms->row_literals, 2), -5);
    // x < y and its negation y <= x cannot both hold, so both literals make up the conflict.
    EXPECT_EQ(ms_is_satisfiable(ms), 0);
    EXPECT_EQ(conflict_literals(), (std::vector<int>{5, -5}));
}

TEST_F(MsFront, PushPopAndBacktrackCutRowsAndLiteralsTogether) {
    ms = ms_create(bank, MS_LP);
    int a1 = atom(tb_mk_le(bank, x, num("3")));
    int a2 = atom(tb_mk_ge(bank, x, num("1")));
    int a3 = atom(tb_mk_ge(bank, x, num("5")));
    // ms_push_backtrack_point answers the number of open points. A pop with no rows added since
    // leaves the stack empty.
    EXPECT_EQ(ms_push_backtrack_point(ms), 1);
    ms_pop_backtrack_point(ms);  // pops no rows
    EXPECT_EQ(ms_top_count(ms_top(ms)), 0);

    ms_add_constraint(ms, a1);
    EXPECT_EQ(ms_push_backtrack_point(ms), 1);
    ms_add_constraint(ms, a2);
    EXPECT_EQ(ms_push_backtrack_point(ms), 2);
    ms_add_constraint(ms, a3);
    EXPECT_EQ(ms_push_backtrack_point(ms), 3);
    // Of x <= 3, x >= 1 and x >= 5, only the first and last clash, so a2 stays out of the
    // conflict.
    EXPECT_EQ(ms_is_satisfiable(ms), 0);
    std::vector<int> lits = conflict_literals();
    std::sort(lits.begin(), lits.end());
    // The simplex that confirms linear programming's answer names the rows
    // it needs.
    EXPECT_EQ(lits, (std::vector<int>{a1, a3}));
    ms_pop_backtrack_point(ms);  // point 3: nothing added since
    EXPECT_EQ(ms_top_count(ms_top(ms)), 3);
    // heights keeps the row count of each open point. Backtracking to 2 drops point 2 and every
    // row pushed after it, leaving a1, a2 and one open point.
    ms_backtrack(ms, 2);  // back to before point 2: a3 goes
    EXPECT_EQ(ms->heights->count, 1);
    EXPECT_EQ(ms_top_count(ms_top(ms)), 2);
    EXPECT_EQ(ms->literals->count, 2);
    EXPECT_EQ(ms_is_satisfiable(ms), 1);
    ms_backtrack(ms, 1);
    EXPECT_EQ(ms_top_count(ms_top(ms)), 1);
    EXPECT_EQ(ms->heights->count, 0);
    // Adding a literal again reuses its row.
    ms_add_constraint(ms, a3);
    EXPECT_EQ(ms_top_stack(ms_top(ms)).back(), 3);
    EXPECT_EQ(msx_row_count(ms_top(ms)->store), 3);
}

TEST_F(MsFront, VariablesAreNumberedInOrderOfFirstUseAndMarkedInteger) {
    ms = ms_create(bank, MS_LP);
    // (y + x) * y >= 3 - x: y is x1 and x is x2 (argument 0 first, depth
    // first), both integer; then r <= s makes r x3 and s x4, both real.
    tb_term *sum = tb_mk_add(bank, y, x);
    tb_term *lhs = tb_mk_mul(bank, sum, y);
    tb_term *rhs = tb_mk_sub(bank, num("3"), x);
    // Worked out: lhs - rhs = x1^2 + x1x2 + x2 - 3, with y as x1 and x as x2. ">=" is stored as
    // "<=" of the negation, which gives the row checked below.
    int a = atom(tb_mk_ge(bank, lhs, rhs));
    ms_add_constraint(ms, a);
    ms_add_constraint(ms, atom(tb_mk_le(bank, r, s)));
    // variable_numbers is indexed by a variable's symbol and holds its column number.
    EXPECT_EQ(ivec_get(ms->variable_numbers, y->symbol), 1);
    EXPECT_EQ(ivec_get(ms->variable_numbers, x->symbol), 2);
    EXPECT_EQ(ivec_get(ms->variable_numbers, r->symbol), 3);
    EXPECT_EQ(ivec_get(ms->variable_numbers, s->symbol), 4);
    ConstraintStorage *store = ms_top(ms)->store;
    EXPECT_TRUE(msx_is_integer_variable(store, 1));
    EXPECT_TRUE(msx_is_integer_variable(store, 2));
    EXPECT_FALSE(msx_is_integer_variable(store, 3));
    EXPECT_FALSE(msx_is_integer_variable(store, 4));
    // -((y + x) * y - (3 - x)) <= 0
    EXPECT_EQ(row_text(1), "3+-1*x2+-1*x1x2+-1*x1^2 <= 0");
}

TEST_F(MsFront, PowersNegationsAndSharedSubterms) {
    ms = ms_create(bank, MS_LP);
    // x^2 = 4 gives x1^2 - 4 = 0; x is x1 because it is the first variable this solver meets.
    tb_term *sq = tb_mk_pow(bank, x, num("2"));  // x^2
    int a = atom(tb_mk_eq(bank, sq, num("4")));
    EXPECT_EQ(row_text(ms_literal_constraint(ms, a)), "-4+1*x1^2 = 0");
    tb_term *neg = tb_mk_neg(bank, y);
    tb_term *sum = tb_mk_add(bank, neg, neg);  // -y + -y
    // (-y + -y)^3 expands to (-2y)^3 = -8y^3, and y is x2.
    tb_term *cube = tb_mk_pow(bank, sum, num("3"));
    int b = atom(tb_mk_lt(bank, cube, num("0")));
    EXPECT_EQ(row_text(ms_literal_constraint(ms, b)), "-8*x2^3 < 0");
    // r^0 is the constant 1, so 1 <= 1/2 becomes the constant row 1/2 <= 0, with no variable in
    // it.
    tb_term *zero_power = tb_mk_pow(bank, r, num("0"));
    int c = atom(tb_mk_le(bank, zero_power, num("1/2")));
    EXPECT_EQ(row_text(ms_literal_constraint(ms, c)), "1/2 <= 0");
}

TEST_F(MsFront, UnsupportedTermsEndTheRunWithAMathSolverError) {
    int f = sig_declare(sig, "f", 1, SIG_FUNCTION, TB_INT);
    struct Case {
        const char *name;
        std::function<tb_term *()> lhs;
        const char *message;
    };
    const Case cases[] = {
        {"variable exponent", [&] { return tb_mk_pow(bank, x, y); }, "Unsupported exponent in (x ^ y)"},
        {"negative exponent", [&] { return tb_mk_pow(bank, x, tb_mk_int(bank, -1)); },
         "Unsupported exponent in (x ^ -1)"},
        {"fractional exponent", [&] { return tb_mk_pow(bank, r, num("1/2")); },
         "Unsupported exponent in (r ^ 0.5)"},
        {"exponent beyond the int range", [&] { return tb_mk_pow(bank, x, num("4294967298")); },
         "Unsupported exponent in (x ^ 4.29497e+09)"},
        {"a power too large to build", [&] { return tb_mk_pow(bank, tb_mk_add(bank, x, y), num("100000000")); },
         "Unsupported exponent in ((x + y) ^ 1e+08)"},
        {"a function application",
         [&] {
             // f(x) is built by hand: its one argument is filled in before the term is interned in
             // the bank.
             tb_term *n = tb_new_term(f, 1, 0);
             n->args[0] = x;
             return tb_intern(bank, n);
         },
         "Unsupported arithmetic term f(x)"},
    };
    // Each unsupported term ends the process, so each case runs in a child. The child must exit
    // with status 255, write only the message to the error stream, and never print "returned".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tb_term *lhs = c.lhs();
        int a = atom(tb_mk_relation(bank, "<=", lhs, num("0")));
        ChildResult res = run_fatal_in_child([&] {
            MathSolver *m = ms_create(bank, MS_LP);
            ms_add_constraint(m, a);
            std::printf("returned\n");
        });
        EXPECT_EQ(res.exit_code, 255);
        EXPECT_EQ(res.err, std::string("mathsolver error: ") + c.message + "\n");
        EXPECT_EQ(res.out, "");
    }
}

TEST_F(MsFront, LiteralOfANonRelationAtomIsAnInternalError) {
    int a = atom(tb_declare_bool(bank, "p"));
    // A non-relation atom ends the child with status 5 and a message naming the atom, here 1, the
    // only atom made.
    ChildResult res = run_in_child([&] {
        MathSolver *m = ms_create(bank, MS_LP);
        ms_add_constraint(m, a);
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_NE(res.err.find("atom 1 is not an arithmetic relation"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Checks, conflicts and values

TEST_F(MsFront, ConflictLiteralsAreTheLiteralsOfTheConflictRows) {
    // x <= y and y <= x - 1 together give x <= x - 1, so the first check passes and the second
    // fails. r >= 7 is consistent and stays out of the conflict.
    ms = ms_create(bank, MS_BF);
    int a1 = atom(tb_mk_le(bank, x, y));                  // x <= y
    int a2 = atom(tb_mk_lt(bank, r, num("7")));           // r < 7
    int a3 = atom(tb_mk_le(bank, y, tb_mk_sub(bank, x, num("1"))));  // y <= x - 1
    ms_add_constraint(ms, a1);
    ms_add_constraint(ms, -a2);  // r >= 7
    EXPECT_NE(ms_is_maybe_satisfiable(ms), 0);
    ms_add_constraint(ms, a3);
    EXPECT_EQ(ms_is_maybe_satisfiable(ms), 0);
    std::vector<int> lits = conflict_literals();
    std::sort(lits.begin(), lits.end());
    EXPECT_EQ(lits, (std::vector<int>{a1, a3}));
    EXPECT_EQ(ms_is_satisfiable(ms), 0);
    // After the conflict these two calls must run without failing; their results are not checked.
    ms_push_implied_literals(ms);
    ms_push_explanation(ms, a1);
}

TEST_F(MsFront, ValuesAreSinglePrecisionAndNumberUnseenVariables) {
    ms = ms_create(bank, MS_BF);
    int a = atom(tb_mk_eq(bank, r, num("0.1")));
    int b = atom(tb_mk_ge(bank, s, r));
    ms_add_constraint(ms, a);
    ms_add_constraint(ms, b);
    EXPECT_EQ(ms_is_satisfiable(ms), 1);
    // Values come back as single-precision numbers: 0.1 is answered as 0.1f, not as its double.
    EXPECT_EQ(ms_assigned_value(ms, r), 0.1f);
    EXPECT_GE(ms_assigned_value(ms, s), 0.1f);
    EXPECT_EQ(ms->variable_count, 2);
    // Asking the value of x, which is in no row, gives it the next number, 3, and the value 0.
    EXPECT_EQ(ms_assigned_value(ms, x), 0.0f);  // in no row: x3
    EXPECT_EQ(ivec_get(ms->variable_numbers, x->symbol), 3);
    // A numeral is answered with its own value.
    EXPECT_EQ(ms_assigned_value(ms, num("2.5")), 2.5f);
}

// Values beyond the single-precision range keep their double, so a finite
// value never becomes infinity; values within it are still rounded.
TEST_F(MsFront, ValuesBeyondSinglePrecisionStayFinite) {
    const char *const flag_names[] = {"difference logic", "simplex", "linear programming"};
    const MsFlags flags[] = {MS_BF, MS_CW, MS_LP};
    // The same check runs on three sub-solvers in turn. ms is destroyed and cleared at the end of
    // each pass, so the next pass and TearDown start from nothing.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(flag_names[i]);
        ms = ms_create(bank, flags[i]);
        int a = atom(tb_mk_eq(bank, r, num("1000000000000000000000000000000000000000000")));  // 10^42
        int b = atom(tb_mk_eq(bank, s, num("-100000000000000000000000000000000000000000000")));  // -10^44
        int c = atom(tb_mk_eq(bank, x, num("16777217")));  // 2^24 + 1: rounds to 2^24
        ms_add_constraint(ms, a);
        ms_add_constraint(ms, b);
        ms_add_constraint(ms, c);
        ASSERT_EQ(ms_is_satisfiable(ms), 1);
        // 10^42 and -10^44 lie beyond the single-precision range, about 3.4e38, so their doubles
        // come back. 2^24 + 1 lies within that range and rounds to 2^24.
        EXPECT_EQ(ms_assigned_value(ms, r), 1e42);
        EXPECT_EQ(ms_assigned_value(ms, s), -1e44);
        EXPECT_EQ(ms_assigned_value(ms, x), 16777216.0);
        EXPECT_EQ(ms_assigned_value(ms, num("1000000000000000000000000000000000000000000")), 1e42);
        ms_destroy(ms);
        ms = nullptr;
    }
}

// An exact value and the model value it must give: its nearest
// single-precision number, or its nearest double where that is infinite.
struct RoundingCase {
    mpq_class value;
    double want;
    const char *what;
};

// Built once on the first call and shared by the two tests below.
const std::vector<RoundingCase> &rounding_cases() {
    // Worked example: 1 + 2^-24 + 2^-60 has the nearest double 1 + 2^-24, which lies exactly
    // halfway between the floats 1 and 1 + 2^-23. Rounding that double again would go to the even
    // value 1, while the exact value rounds up to 0x1.000002p+0. Likewise, single precision
    // overflows from 2^128 - 2^103 on, so that value keeps its double.
    static const std::vector<RoundingCase> cases = {
        {mpq_class(1, 3), (double)(1.0f / 3.0f), "1/3"},
        {1 + pow2(-24) + pow2(-60), 0x1.000002p+0, "just above a single-precision midpoint that is its nearest double"},
        {pow2(80) + pow2(56) + 1, 0x1.000002p+80, "an integer just above such a midpoint"},
        {16777217, 16777216.0, "2^24 + 1, a midpoint: to even"},
        {pow2(128) - pow2(103) - 1, FLT_MAX, "just below the single-precision overflow threshold"},
        {pow2(128) - pow2(103), 0x1.ffffffp+127, "the threshold: its double"},
        {mpq_class("350000000000000000000000000000000000000"), 3.5e38, "3.5e38"},
        {mpq_class("10000000000000000000000000000000000000000"), 1e40, "10^40"},
        {-mpq_class("10000000000000000000000000000000000000000"), -1e40, "-10^40"},
        {pow2(1024) - pow2(971), DBL_MAX, "the largest double"},
        {pow2(1024) - pow2(970) - 1, DBL_MAX, "just below the double overflow threshold"},
        {-(pow2(1024) - pow2(970)), -HUGE_VAL, "minus the threshold: beyond the double range"},
    };
    return cases;
}

// Every deciding sub-solver hands on the same value: the exact value
// rounded once, never its truncated double rounded again. A numeral of the
// value answers the same. Integral values go through an integer variable too.
TEST_F(MsFront, ValuesAreTheExactValueRoundedOnceWhicheverSubSolverDecides) {
    struct Config {
        const char *name;
        MsFlags flags;
    } configs[] = {
        {"default", 0},
        {"difference logic", MS_BF},
        {"simplex", MS_CW},
        {"simplex with integer handler", MS_CW | MS_CW_INT},
        {"linear programming", MS_LP},
        {"integer sets", MS_OO},
    };
    for (const Config &cfg : configs) {
        for (const RoundingCase &c : rounding_cases()) {
            SCOPED_TRACE(std::string(cfg.name) + ": " + c.what);
            const std::string text = c.value.get_str();
            // Only a value with denominator 1 is also set on the integer x.
            bool integral = c.value.get_den() == 1;
            // Flags 0 is the default configuration.
            ms = ms_create(bank, cfg.flags);
            ms_add_constraint(ms, atom(tb_mk_eq(bank, r, num(text.c_str()))));
            if (integral) ms_add_constraint(ms, atom(tb_mk_eq(bank, x, num(text.c_str()))));
            {
                // Output of the check goes into this scoped capture.
                MsgCapture quiet;
                ASSERT_EQ(ms_is_satisfiable(ms), 1);
            }
            // r, x and the numeral itself must all give the same value.
            EXPECT_EQ(ms_assigned_value(ms, r), c.want);
            if (integral) {
                EXPECT_EQ(ms_assigned_value(ms, x), c.want);
            }
            EXPECT_EQ(ms_assigned_value(ms, num(text.c_str())), c.want);
            ms_destroy(ms);
            ms = nullptr;
        }
    }
}

// The nonlinear sub-solver's witness is read exactly where the program
// prints a rational, and rounded once from there; an algebraic coordinate,
// known only as a decimal, is rounded from its double.
TEST_F(MsFront, NonlinearValuesAreRoundedOnceFromTheWitness) {
    const mpq_class scale = pow2(60);
    for (const RoundingCase &c : rounding_cases()) {
        // r * s = value * 2^60 & s = 2^60: only the nonlinear sub-solver decides.
        mpq_class product = c.value * scale;
        // The product is value * 2^60; for 1/3 it is not an integer, so that case is skipped.
        if (product.get_den() != 1) continue;  // 1/3
        SCOPED_TRACE(c.what);
        ms = ms_create(bank, MS_QP);
        ms_add_constraint(ms, atom(tb_mk_eq(bank, tb_mk_mul(bank, r, s), num(product.get_str().c_str()))));
        ms_add_constraint(ms, atom(tb_mk_eq(bank, s, num(scale.get_str().c_str()))));
        {
            MsgCapture quiet;
            ASSERT_EQ(ms_is_satisfiable(ms), 1);
        }
        // sat_decider records which sub-solver answered, and here it must be the nonlinear one.
        EXPECT_EQ(ms_top(ms)->sat_decider, MS_QP);
        EXPECT_EQ(ms_assigned_value(ms, r), c.want);
        ms_destroy(ms);
        ms = nullptr;
    }
    ms = ms_create(bank, MS_QP);
    // r * r = 2 with r > 0 holds only at sqrt(2), which is not rational. So x1 has no exact value,
    // and its value is the double of sqrt 2 rounded to single precision.
    ms_add_constraint(ms, atom(tb_mk_eq(bank, tb_mk_mul(bank, r, r), num("2"))));
    ms_add_constraint(ms, atom(tb_mk_gt(bank, r, num("0"))));
    {
        MsgCapture quiet;
        ASSERT_EQ(ms_is_satisfiable(ms), 1);
    }
    mpq_class exact;
    EXPECT_FALSE(ms_top_value_exact(ms_top(ms), 1, exact));
    EXPECT_EQ(ms_assigned_value(ms, r), (double)(float)std::sqrt(2.0));
}

TEST_F(MsFront, CommandLineSettingsReachTheIntegerHandler) {
    // The globals are set before ms_create and cleared right after, so the handler gets only what
    // ms_create takes from them.
    cw_nodes = 4294967295u;  // clamped, never negative
    cw_depth = 2;
    ms = ms_create(bank, MS_CW);
    cw_nodes = 0;
    cw_depth = 0;
    EXPECT_TRUE(cw_handles_integers(ms_top_simplex(ms_top(ms))));
    // 2x = 1 has no integer solution, so with integer handling on the check answers 0.
    int a = atom(tb_mk_eq(bank, tb_mk_mul(bank, num("2"), x), num("1")));  // 2x = 1
    ms_add_constraint(ms, a);
    EXPECT_EQ(ms_is_satisfiable(ms), 0);
}

// ---------------------------------------------------------------------------
// Traces

TEST_F(MsFront, TracesAtOutputLevelFour) {
    // At level 4 each call traces its name, and literals are shown with the rows they map to, as
    // in "-1->2".
    output_level = 4;
    ms = ms_create(bank, MS_BF);
    int a = atom(tb_mk_le(bank, x, num("3")));
    ms_add_constraint(ms, a);
    ms_push_backtrack_point(ms);
    ms_add_constraint(ms, -a);
    EXPECT_EQ(ms_is_maybe_satisfiable(ms), 0);
    EXPECT_EQ(ms_is_satisfiable(ms), 0);
    conflict_literals();
    // Backtracking to point 1 also traces the pop of that point, after a blank line.
    ms_backtrack(ms, 1);
    ms_assigned_value(ms, x);
    ms_destroy(ms);
    ms = nullptr;
    EXPECT_EQ(capture.take(),
              "ms:create(1)\n"
              "Assigning variable x to x1\n"
              "ms:add_constraint(1->1)\n"
              "ms:push_backtrack_point\n"
              "ms:add_constraint(-1->2)\n"
              "ms:is_maybe_satisfiable( 1->1 -1->2 )\n"
              "ms:is_satisfiable(1->1 -1->2 )\n"
              "ms:push_conflict_set\n"
              "ms:backtrack(1)\n"
              "\nms:pop_backtrack_point\n"
              "ms:assigned_value\n"
              "ms:destroy\n");
    // At level 3 the same calls print nothing.
    output_level = 3;
    ms = ms_create(bank, MS_BF);
    ms_add_constraint(ms, a);
    ms_is_satisfiable(ms);
    EXPECT_EQ(capture.take(), "");
}

TEST_F(MsFront, EnablingOperationsKeepTheOtherVerbosityBits) {
    ms = ms_create(bank, MS_LP);
    // Each enable call ORs its bit into the verbosity and keeps the bits set before.
    ms_enable_statistics(ms);
    ms_enable_subsolver_trace(ms);
    EXPECT_EQ(ms_top(ms)->verbosity, MS_VERB_STATISTICS | MS_VERB_SUBSOLVERS);
    ms_enable_trace(ms);
    EXPECT_EQ(ms_top(ms)->verbosity, MS_VERB_STATISTICS | MS_VERB_SUBSOLVERS | MS_VERB_TRACE);
    // With statistics on, destroying the solver prints the top-level statistics block.
    ms_destroy(ms);
    ms = nullptr;
    EXPECT_NE(capture.take().find("MS: # BEGIN MATH SOLVER TOP LEVEL STATISTICS\n"), std::string::npos);
}

}  // namespace
