/*
 * Tests the integer set layer built on isl: sets of a given dimension take affine constraints with
 * exact GMP coefficients, and the tests decide emptiness, draw sample points and check each one
 * against every constraint. Constraint is a readable description of one row; affine turns it into
 * the OmegaAffine the set accepts, and value_of and holds evaluate it at a sample point. Fatal
 * paths run in a child process and are judged by exit code and standard error: a variable outside
 * the set's dimension, and isl errors raised through isl's handler or by an exhausted operation
 * quota.
 */
#include "arith/omega_set.h"

#include <gtest/gtest.h>
#include <isl/ctx.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/child.h"
#include "util/msg.h"

namespace {

// Stands for constant + sum of coefficient * x[variable], compared with zero by relation.
struct Constraint {
    OmegaRelation relation;
    std::vector<std::pair<int, const char *>> terms;  // coefficients in base 10
    const char *constant;
};

OmegaAffine affine(const Constraint &c) {
    OmegaAffine form;
    // Each decimal string is parsed into an exact mpz_class, so values past 64 bits survive.
    for (const auto &t : c.terms) form.terms.emplace_back(t.first, mpz_class(t.second));
    form.constant = mpz_class(c.constant);
    return form;
}

mpz_class value_of(const Constraint &c, const std::vector<mpz_class> &x) {
    mpz_class v(c.constant);
    // x is indexed by variable number, so x[0] is unused and x needs n + 1 entries.
    for (const auto &t : c.terms) v += mpz_class(t.second) * x[t.first];
    return v;
}

bool holds(const Constraint &c, const std::vector<mpz_class> &x) {
    int s = sgn(value_of(c, x));
    // Any relation other than OMEGA_GE and OMEGA_EQ is read as OMEGA_NE.
    return c.relation == OMEGA_GE ? s >= 0 : c.relation == OMEGA_EQ ? s == 0 : s != 0;
}

struct OmegaSetTest : ::testing::Test {
    OmegaContext *context = omega_context_create();
    void TearDown() override { omega_context_destroy(context); }
};

TEST_F(OmegaSetTest, EmptinessAndSamplePointsOfIntegerSets) {
    struct Case {
        const char *name;
        int n;
        std::vector<Constraint> constraints;
        bool empty;
    };
    // Worked cases: with 0 <= x <= 2, excluding 0 and 2 leaves x = 1, but with 0 <= x <= 1 nothing
    // is left. 2x = 1 fails because 2 does not divide 1, while 6, 10 and 15 have gcd 1, so 6x +
    // 10y + 15z = 1 has integer solutions.
    const Case cases[] = {
        {"2x = 1", 1, {{OMEGA_EQ, {{1, "2"}}, "-1"}}, true},
        {"x != 0 alone", 1, {{OMEGA_NE, {{1, "1"}}, "0"}}, false},
        {"x != 5 alone", 1, {{OMEGA_NE, {{1, "1"}}, "-5"}}, false},
        {"x = 0 and x != 0", 1, {{OMEGA_EQ, {{1, "1"}}, "0"}, {OMEGA_NE, {{1, "1"}}, "0"}}, true},
        {"0 <= x <= 2 without 0 and 2", 1,
         {{OMEGA_GE, {{1, "1"}}, "0"},
          {OMEGA_GE, {{1, "-1"}}, "2"},
          {OMEGA_NE, {{1, "1"}}, "0"},
          {OMEGA_NE, {{1, "1"}}, "-2"}},
         false},
        {"0 <= x <= 1 without 0 and 1", 1,
         {{OMEGA_GE, {{1, "1"}}, "0"},
          {OMEGA_GE, {{1, "-1"}}, "1"},
          {OMEGA_NE, {{1, "1"}}, "0"},
          {OMEGA_NE, {{1, "1"}}, "-1"}},
         true},
        {"6x + 10y + 15z = 1", 3, {{OMEGA_EQ, {{1, "6"}, {2, "10"}, {3, "15"}}, "-1"}}, false},
        {"27 <= 11x + 13y <= 45 and -10 <= 7x - 9y <= 4", 2,
         {{OMEGA_GE, {{1, "11"}, {2, "13"}}, "-27"},
          {OMEGA_GE, {{1, "-11"}, {2, "-13"}}, "45"},
          {OMEGA_GE, {{1, "7"}, {2, "-9"}}, "10"},
          {OMEGA_GE, {{1, "-7"}, {2, "9"}}, "4"}},
         true},
        // Coefficients beyond 64 bits stay exact: 2^70 x = 2^71.
        {"2^70 x = 2^71", 1, {{OMEGA_EQ, {{1, "1180591620717411303424"}}, "-2361183241434822606848"}}, false},
        // 3 divides 2^65 + 1 but not 2^65.
        {"3x + 3y = 2^65 + 1", 2, {{OMEGA_EQ, {{1, "3"}, {2, "3"}}, "-36893488147419103233"}}, false},
        {"3x + 3y = 2^65", 2, {{OMEGA_EQ, {{1, "3"}, {2, "3"}}, "-36893488147419103232"}}, true},
        {"no variables, -1 >= 0", 0, {{OMEGA_GE, {}, "-1"}}, true},
        {"no variables, 0 >= 0", 0, {{OMEGA_GE, {}, "0"}}, false},
        {"x2 only, x1 free", 2, {{OMEGA_EQ, {{2, "1"}}, "-7"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh set of dimension n in the shared context.
        OmegaSet *set = omega_set_create(context, c.n);
        for (const Constraint &k : c.constraints) omega_set_add(set, k.relation, affine(k));
        EXPECT_EQ(omega_set_is_empty(set), c.empty);
        std::vector<mpz_class> x;
        bool sampled = omega_set_sample(set, x);
        // A sample must exist exactly when the set is non-empty.
        EXPECT_EQ(sampled, !c.empty);
        if (sampled) {
            // The sample has one entry per variable plus the unused slot 0.
            ASSERT_EQ(x.size(), (size_t)c.n + 1);
            for (const Constraint &k : c.constraints) EXPECT_TRUE(holds(k, x)) << value_of(k, x).get_str();
        }
        omega_set_destroy(set);
    }
}

TEST_F(OmegaSetTest, VariableOutsideTheSetIsAnInternalError) {
    for (OmegaRelation relation : {OMEGA_GE, OMEGA_NE}) {
        ChildResult r = run_fatal_in_child([&] {
            msg_program = "quennar";
            OmegaSet *set = omega_set_create(context, 1);
            // Variable 2 is named in a set of dimension 1; both relations must be refused with
            // exit code 5.
            omega_set_add(set, relation, affine({relation, {{2, "1"}}, "0"}));
        });
        EXPECT_EQ(r.exit_code, 5);
        EXPECT_NE(r.err.find("variable x2 outside a set of dimension 1"), std::string::npos) << r.err;
    }
}

// An isl failure ends the run: an allocation failure as every allocation
// failure of the run does, any other error as an internal error with isl's
// message. The errors are raised through isl's own error callback, as isl
// raises them, or come from a real isl call that stops at its quota.
TEST_F(OmegaSetTest, IslFailuresEndTheRunByTheirKind) {
    // Builds a failure that reports an error through isl's handler on the context's isl_ctx and
    // then calls omega_isl_failed, so the wrapper acts on the error isl recorded.
    auto isl_raises = [](isl_error error, const char *message) {
        return [=](OmegaContext *context) {
            isl_handle_error(context->ctx, error, message, __FILE__, __LINE__);
            omega_isl_failed(context);
        };
    };
    struct Case {
        const char *name;
        std::function<void(OmegaContext *)> fail;
        int exit_code;
        const char *err;  // the whole of standard error when `whole`, else a part of it
        bool whole;
    };
    const Case cases[] = {
        {"allocation failure", isl_raises(isl_error_alloc, "allocation failure"), 1, "quennar: Out of Memory\n", true},
        {"invalid argument", isl_raises(isl_error_invalid, "dimension out of range"), 5,
         "isl failed: dimension out of range", false},
        {"operation quota reached while sampling",
         [](OmegaContext *context) {
             OmegaSet *set = omega_set_create(context, 2);
             omega_set_add(set, OMEGA_EQ, affine({OMEGA_EQ, {{1, "3"}, {2, "5"}}, "-17"}));
             omega_set_add(set, OMEGA_GE, affine({OMEGA_GE, {{1, "1"}}, "0"}));
             omega_set_add(set, OMEGA_GE, affine({OMEGA_GE, {{2, "1"}}, "0"}));
             // The quota of one operation is set after the constraints are added, so it is the
             // emptiness check that runs past it.
             isl_ctx_set_max_operations(context->ctx, 1);
             omega_set_is_empty(set);
         },
         5, "isl failed: maximal number of operations exceeded", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_fatal_in_child([&] {
            msg_program = "quennar";
            c.fail(context);
        });
        EXPECT_EQ(r.exit_code, c.exit_code);
        if (c.whole) {
            EXPECT_EQ(r.err, c.err);
        } else {
            // rfind(..., 0) == 0 requires standard error to start with the program name and the
            // source file location.
            EXPECT_EQ(r.err.rfind("quennar: arith/omega_set.cpp:", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
}

}  // namespace
