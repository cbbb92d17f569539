// The simplex solver: addition with subject choice and the artificial
// phase, explanations, optimisation and pivoting, removal in any order,
// the no-throw forms, and the edit, stay, strength and printing operations.
#include <memory>

#include "../support/child.h"
#include "cl_test_support.h"

namespace {

// Float variables that a test owns, deleted at its end.
struct Vars {
    // Every variable made through operator(), deleted by the destructor.
    std::vector<ClVariable> all;
    // Makes a float variable with the given name and initial value, records it and returns the
    // recorded handle.
    ClVariable operator()(const char *name, const mpq_class &value = mpq_class(0)) {
        all.emplace_back(name, value);
        return all.back();
    }
    ~Vars() {
        for (ClVariable v : all) v.Delete();
    }
};

// X(v, a) is a*v and K(n, d) the constant n/d.
ClLinearExpression X(ClVariable v, long a = 1) { return ClLinearExpression(v, mpq_class(a)); }
ClLinearExpression K(long n, long d = 1) { return ClLinearExpression(Q(n, d)); }

// label.at throws if the explanation names a constraint the test did not label, so an unexpected
// member fails the test.
std::set<std::string> names_of(const ExCLRequiredFailureWithExplanation &ex,
                               const std::map<ClConstraint *, std::string> &label) {
    std::set<std::string> r;
    for (ClConstraint *c : ex.Explanation()) r.insert(label.at(c));
    return r;
}

// Searches only basic variables; a parametric or absent name gives clvNil.
ClVariable row_named(const ClSimplexSolver &s, const std::string &name) {
    for (const auto &r : s.Rows())
        if (r.first->Name() == name) return r.first;
    return clvNil;
}

// Constant constraints: 0 = 0 and 0 >= 0 get a row with constant 0, 2 >= 0 a row with constant 2,
// while 1 = 0 and -1 >= 0 fail with an explanation of the constraint alone.
TEST(ClSimplexAdd, ConstantConstraintsAsTheirRowsOrFailures) {
    struct Case {
        bool equation;
        long constant;
        bool ok;
        const char *row;  // the new row's basic variable when ok
    } cases[] = {
        {true, 0, true, "d1"},
        {true, 1, false, nullptr},
        {false, 0, true, "s1"},
        {false, -1, false, nullptr},
        {false, 2, true, "s1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(printed(k.equation) + " " + std::to_string(k.constant));
        ClSimplexSolver s;
        s.SetExplainFailures(true);
        std::unique_ptr<ClConstraint> c;
        if (k.equation)
            c.reset(new ClLinearEquation(K(k.constant), K(0)));
        else
            c.reset(new ClLinearInequality(K(k.constant)));
        if (k.ok) {
            s.AddConstraint(c.get());
            ClVariable b = row_named(s, k.row);
            ASSERT_FALSE(b.IsNil()) << printed(s);
            EXPECT_TRUE(s.RowExpression(b)->IsConstant());
            // The expected constant is the case's constant when positive, else 0: 2 for the last
            // accepted case, 0 for the other two.
            EXPECT_EQ(s.RowExpression(b)->Constant(), mpq_class(k.constant > 0 ? k.constant : 0));
            EXPECT_EQ(c->TimesAdded(), 1);
        } else {
            try {
                s.AddConstraint(c.get());
                FAIL() << "accepted";
            } catch (const ExCLRequiredFailureWithExplanation &ex) {
                ASSERT_EQ(ex.Explanation().size(), 1u);
                EXPECT_EQ(*ex.Explanation().begin(), c.get());
            }
            EXPECT_EQ(c->TimesAdded(), 0);
            // After a refusal only the objective's row remains, and no column exists.
            EXPECT_EQ(s.Rows().size(), 1u);
            EXPECT_TRUE(s.Columns().empty());
        }
    }
}

// Every addition that gets past the checks makes two placeholder float
// variables for an edit constraint's error variables before it builds the
// row, so the automatic names of later variables count them; an addition
// refused by the checks makes none.
TEST(ClSimplexAdd, AdditionsMakeTwoPlaceholderVariables) {
    Vars v;
    ClVariable x = v("x"), y = v("y");
    ClLinearInequality xge1(x, OpGreaterOrEqual, K(1));
    ClLinearInequality strict(x, OpGreater, K(2));
    ClLinearEquation yeq1(X(y), K(1));
    TestSolver s;
    s.SetExplainFailures(true);
    struct Step {
        ClConstraint *c;
        bool fails;
        // Only the automatic name of the next variable shows how many were made.
        long made;  // variables made: two placeholders and the marker
    } steps[] = {
        {&xge1, false, 3},
        {&strict, true, 0},  // refused before anything is made
        {&yeq1, false, 3},
    };
    for (const Step &st : steps) {
        long before = ClAbstractVariable::variableCounter;
        if (st.fails)
            EXPECT_THROW(s.AddConstraint(st.c), ExCLStrictInequalityNotAllowed);
        else
            s.AddConstraint(st.c);
        // The counter must rise by exactly 3 for each accepted addition and by 0 for the refused
        // strict inequality.
        EXPECT_EQ(ClAbstractVariable::variableCounter, before + st.made) << printed(*st.c);
    }
    long before = ClAbstractVariable::variableCounter;
    // An empty name takes the next number in the counter after the 6 variables the additions made.
    ClVariable next = v("");
    EXPECT_EQ(next->Name(), "v" + std::to_string(before + 1));
}

// x >= 1 gives the row x = 1 + s1; x <= 0 then fails, naming both bounds. The tableau, x's value
// and the row count must be as before, and x <= 5 must still go in afterwards.
TEST(ClSimplexAdd, ContradictingBoundsFailInTheArtificialPhaseAndUndo) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    s.SetExplainFailures(true);
    ClLinearInequality ge1(x, OpGreaterOrEqual, K(1));
    ClLinearInequality le0(x, OpLessOrEqual, K(0));
    s.AddConstraint(&ge1);
    EXPECT_EQ(printed(*s.RowExpression(x)), "1 + 1*[s1:slack]");
    try {
        s.AddConstraint(&le0);
        FAIL() << "accepted";
    } catch (const ExCLRequiredFailureWithExplanation &ex) {
        EXPECT_EQ(names_of(ex, {{&ge1, "ge1"}, {&le0, "le0"}}), (std::set<std::string>{"ge1", "le0"}));
        EXPECT_EQ(ex.Description(), "(ExCLRequiredFailureWithExplanation) A required constraint cannot be satisfied");
    }
    EXPECT_EQ(printed(*s.RowExpression(x)), "1 + 1*[s1:slack]");
    EXPECT_EQ(x->Value(), 1);
    EXPECT_EQ(s.Rows().size(), 2u);
    EXPECT_EQ(tableau_violation(s), "");
    EXPECT_FALSE(le0.IsAdded());
    // The failed constraint is gone: a satisfiable one goes in next.
    ClLinearInequality le5(x, OpLessOrEqual, K(5));
    s.AddConstraint(&le5);
    EXPECT_EQ(x->Value(), 1);
}

// With explanations off, both an infeasible bound and the constant equation 1 = 0 must raise the
// plain failure; an explained one caught first would fail the test.
TEST(ClSimplexAdd, FailuresWithoutExplanationsThrowThePlainRequiredFailure) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality ge1(x, OpGreaterOrEqual, K(1));
    ClLinearInequality le0(x, OpLessOrEqual, K(0));
    ClLinearEquation one(K(1), K(0));
    s.AddConstraint(&ge1);
    for (ClConstraint *c : {static_cast<ClConstraint *>(&le0), static_cast<ClConstraint *>(&one)}) {
        try {
            s.AddConstraint(c);
            FAIL() << "accepted";
        } catch (const ExCLRequiredFailureWithExplanation &) {
            FAIL() << "explained although explanations are off";
        } catch (const ExCLRequiredFailure &ex) {
            EXPECT_EQ(ex.Description(), "(ExCLRequiredFailure) A required constraint cannot be satisfied");
        }
    }
    // Only the objective's row and the row from x >= 1 remain.
    EXPECT_EQ(s.Rows().size(), 2u);
}

// x >= 1 and y <= 0 clash only through x = y, so the explanation must reach the equation through
// its dummy marker. x and y keep their value 1.
TEST(ClSimplexAdd, EquationThenBoundsExplainsThroughTheDummyMarker) {
    Vars v;
    ClVariable x = v("x"), y = v("y");
    ClSimplexSolver s;
    s.SetExplainFailures(true);
    ClLinearEquation eq(X(x), X(y));
    ClLinearInequality xge1(x, OpGreaterOrEqual, K(1));
    ClLinearInequality yle0(y, OpLessOrEqual, K(0));
    s.AddConstraint(&eq);
    s.AddConstraint(&xge1);
    try {
        s.AddConstraint(&yle0);
        FAIL() << "accepted";
    } catch (const ExCLRequiredFailureWithExplanation &ex) {
        EXPECT_EQ(names_of(ex, {{&eq, "eq"}, {&xge1, "xge1"}, {&yle0, "yle0"}}),
                  (std::set<std::string>{"eq", "xge1", "yle0"}));
    }
    EXPECT_EQ(x->Value(), 1);
    EXPECT_EQ(y->Value(), 1);
}

// Substituting the first copy's row leaves the second copy's row as its dummy d2 equal to d1, so
// d2 becomes basic. Removing both must then empty the tableau.
TEST(ClSimplexAdd, SameEquationTwiceMakesTheNewDummyBasic) {
    Vars v;
    ClVariable x = v("x"), y = v("y");
    ClSimplexSolver s;
    ClLinearEquation a(X(x), X(y, 2)), b(X(x), X(y, 2));
    s.AddConstraint(&a);
    s.AddConstraint(&b);
    ClVariable d2 = row_named(s, "d2");
    ASSERT_FALSE(d2.IsNil()) << printed(s);
    EXPECT_EQ(printed(*s.RowExpression(d2)), "1*[d1:dummy]");
    s.RemoveConstraint(&a);
    s.RemoveConstraint(&b);
    EXPECT_EQ(s.Rows().size(), 1u);
    EXPECT_TRUE(s.Columns().empty());
}

// A TestSolver exposes the steps of addition: building the row, the marker it creates and the
// choice of subject.
TEST(ClSimplexAdd, RowsAreBuiltOverParametricVariablesWithTheSubjectChosen) {
    Vars v;
    ClVariable x = v("x"), y = v("y"), z = v("z");
    ClLinearInequality xge1(x, OpGreaterOrEqual, K(1));
    ClLinearInequality c(X(x).Plus(X(y)), OpGreaterOrEqual, K(3));
    {
        TestSolver s;
        s.AddConstraint(&xge1);  // x = 1 + s1
        // x + y - 3 - s2 over the parametric variables is -2 + y + s1 - s2,
        // flipped to a non-negative constant.
        ClVariable ep(nullptr), em(nullptr);
        mpq_class prev;
        std::unique_ptr<ClLinearExpression> row(s.MakeRowExpression(&c, ep, em, prev));
        EXPECT_EQ(printed(*row), "2 + -1*[y:0] + -1*[s1:slack] + 1*[s2:slack]");
        EXPECT_EQ(s.MarkerOf(&c)->Name(), "s2");
        // y is the only unrestricted variable in this row, so it is chosen over the slacks.
        EXPECT_EQ(s.PickSubject(*row), y);
        // After a first unrestricted variable, one without a column wins at
        // once.
        ClLinearExpression xz(X(x).Plus(X(z)).Plus(K(1)));
        EXPECT_EQ(s.PickSubject(xz), z);
    }
    // A full addition makes y basic with the row shown above, so y reads 2 while x stays 1.
    ClSimplexSolver s;
    s.AddConstraint(&xge1);
    s.AddConstraint(&c);
    EXPECT_EQ(printed(*s.RowExpression(y)), "2 + -1*[s1:slack] + 1*[s2:slack]");
    EXPECT_EQ(x->Value(), 1);
    EXPECT_EQ(y->Value(), 2);
}

// x >= 0 gives x = s1, and x <= 4 then becomes 4 - s1 - s2 >= 0. The new slack s2 has a negative
// coefficient, so it becomes basic as s2 = 4 - s1.
TEST(ClSimplexAdd, ANewSlackWithANegativeCoefficientIsChosenOverOldOnes) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality lo(x, OpGreaterOrEqual, K(0)), hi(x, OpLessOrEqual, K(4));
    s.AddConstraint(&lo);  // x = s1
    s.AddConstraint(&hi);  // 4 - s1 - s2 >= 0: s2 is new and negative
    ClVariable s2 = row_named(s, "s2");
    ASSERT_FALSE(s2.IsNil()) << printed(s);
    EXPECT_EQ(printed(*s.RowExpression(s2)), "4 + -1*[s1:slack]");
}

TEST(ClSimplexAdd, ParametricExternalVariablesReadZeroAndBasicOnesTheirConstant) {
    Vars v;
    ClVariable x = v("x", 7), y = v("y", 7);
    ClSimplexSolver s;
    ClLinearEquation e(X(x), X(y).Plus(K(3)));
    s.AddConstraint(&e);
    // The row 3 - x + y - d1: x is the first unrestricted variable, but y,
    // unrestricted and without a column, takes over: y = -3 + x + d1.
    EXPECT_EQ(printed(*s.RowExpression(y)), "-3 + 1*[x:0] + 1*[d1:dummy]");
    // The initial value 7 does not survive: a parametric external variable reads 0, and the basic
    // y reads -3.
    EXPECT_EQ(x->Value(), 0);
    EXPECT_EQ(y->Value(), -3);
    EXPECT_TRUE(s.ExternalBasicVars().contains(y));
    EXPECT_TRUE(s.ExternalParametricVars().contains(x));
}

// The bounds are 10^400 and 2*10^400. The larger one holds x at 2*10^400, so x <= 10^400 fails
// until that bound is removed, and then x moves to 10^400.
TEST(ClSimplexAdd, HugeBoundsStillFindTheirRatio) {
    // Ratios beyond the largest double are ordinary rationals here.
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    s.SetExplainFailures(true);
    mpz_class big;
    mpz_ui_pow_ui(big.get_mpz_t(), 10, 400);
    ClLinearInequality a(x, OpGreaterOrEqual, ClLinearExpression(mpq_class(big)));
    ClLinearInequality b(x, OpGreaterOrEqual, ClLinearExpression(mpq_class(2 * big)));
    s.AddConstraint(&a);
    s.AddConstraint(&b);
    EXPECT_EQ(x->Value(), mpq_class(2 * big));
    ClLinearInequality c(x, OpLessOrEqual, ClLinearExpression(mpq_class(big)));
    EXPECT_THROW(s.AddConstraint(&c), ExCLRequiredFailureWithExplanation);
    s.RemoveConstraint(&b);
    s.AddConstraint(&c);
    EXPECT_EQ(x->Value(), mpq_class(big));
}

// A strict inequality, a read-only variable, an edit on a variable without a column and a second
// addition of one object are each refused. Afterwards only ok's row sits beside the objective, and
// none of the refused constraints counts as added.
TEST(ClSimplexAdd, RefusedConstraintsLeaveTheSolverUnchanged) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality strict(x, OpGreater, K(0));
    ClLinearInequality ro(x, OpGreaterOrEqual, K(0));
    ro.AddReadOnlyVar(x);
    ClEditConstraint edit(x);
    ClLinearInequality ok(x, OpGreaterOrEqual, K(0));
    EXPECT_THROW(s.AddConstraint(&strict), ExCLStrictInequalityNotAllowed);
    EXPECT_THROW(s.AddConstraint(&ro), ExCLReadOnlyNotAllowed);
    try {
        s.AddConstraint(&edit);
        FAIL();
    } catch (const ExCLEditMisuse &ex) {
        EXPECT_EQ(ex.Description(), "(ExCLEditMisuse) Edit constraint on variable not in tableau.");
    }
    s.AddConstraint(&ok);
    // A second addition of the same object would give it a second marker
    // that nothing could remove; it is refused before any change.
    EXPECT_THROW(s.AddConstraint(&ok), ExCLInternalError);
    EXPECT_EQ(ok.TimesAdded(), 1);
    EXPECT_EQ(s.Rows().size(), 2u);
    EXPECT_EQ(strict.TimesAdded() + ro.TimesAdded() + edit.TimesAdded(), 0);
}

// With strong strength and weight -1 the objective has no lower bound. The addition throws and is
// rolled back fully: no marker is left, the objective has no terms, there are two rows and removal
// finds nothing. y >= 2 is still in force, so y <= 1 fails until it is removed.
TEST(ClSimplexAdd, AnAdditionEndingInAnInternalErrorIsUndone) {
    // A negative weight makes the objective unbounded once the row is in.
    Vars v;
    ClVariable x = v("x"), y = v("y");
    ClSimplexSolver s;
    ClLinearInequality yge(y, OpGreaterOrEqual, K(2));
    s.AddConstraint(&yge);
    std::string before = printed(s);
    ClLinearInequality odd(x, OpGreaterOrEqual, K(0), StrongStrength(), Q(-1));
    try {
        s.AddConstraint(&odd);
        FAIL() << "accepted";
    } catch (const ExCLInternalError &ex) {
        EXPECT_EQ(ex.Description(), "objective function is unbounded!");
    }
    EXPECT_EQ(odd.TimesAdded(), 0);
    EXPECT_TRUE(s.MarkerOf(&odd).IsNil());
    EXPECT_EQ(tableau_violation(s), "");
    EXPECT_TRUE(s.RowExpression(s.ObjectiveVar())->IsConstant());
    EXPECT_EQ(s.Rows().size(), 2u) << printed(s);
    EXPECT_THROW(s.RemoveConstraint(&odd), ExCLConstraintNotFound);
    ClLinearInequality yle(y, OpLessOrEqual, K(1));
    EXPECT_THROW(s.AddConstraint(&yle), ExCLRequiredFailure);
    s.RemoveConstraint(&yge);
    s.AddConstraint(&yle);
    EXPECT_EQ(y->Value(), 1);
}

// Worked optimum: a enters and reaches 2, where r1 and r2 both hit 0, and r1 leaves. b then enters
// and stops at 3, where q leaves. z = -2 - 15 = -17.
TEST(ClSimplexEngine, OptimiseTakesTheFirstNegativePivotableAndTheFirstLeastRatio) {
    TestSolver s;
    ClVariable a(new ClSlackVariable(1, "a")), b(new ClSlackVariable(2, "b"));
    ClVariable r1(new ClSlackVariable(3, "r")), r2(new ClSlackVariable(4, "r"));
    ClVariable q(new ClSlackVariable(5, "q"));
    ClVariable z(new ClObjectiveVariable("zz"));
    // z = -a - 5b; r1 = 2 - a and r2 = 4 - 2a tie at ratio 2; q = 3 - b.
    auto *zr = new ClLinearExpression(mpq_class(0));
    zr->SetCoefficient(a, Q(-1)).SetCoefficient(b, Q(-5));
    s.AddRow(z, zr);
    s.AddRow(r1, new ClLinearExpression(a, Q(-1), Q(2)));
    s.AddRow(r2, new ClLinearExpression(a, Q(-2), Q(4)));
    s.AddRow(q, new ClLinearExpression(b, Q(-1), Q(3)));
    s.Optimize(z);
    // a entered first (its coefficient -1 comes before -5) in place of r1,
    // the first of the tied rows; then b replaced q.
    EXPECT_TRUE(s.IsBasicVar(a));
    EXPECT_FALSE(s.IsBasicVar(r1));
    EXPECT_TRUE(s.IsBasicVar(r2));
    EXPECT_TRUE(s.IsBasicVar(b));
    EXPECT_FALSE(s.IsBasicVar(q));
    EXPECT_EQ(s.RowExpression(z)->Constant(), Q(-17));
    EXPECT_EQ(tableau_violation(s), "");
    // Rows are removed and their expressions deleted before the variables they mention are
    // deleted.
    for (ClVariable v : {a, b, r2, z}) delete s.RemoveRow(v);
    for (ClVariable v : {a, b, r1, r2, q, z}) v.Delete();
}

// a has a negative objective coefficient but only increases r, so no row limits its growth and
// Optimize throws.
TEST(ClSimplexEngine, UnboundedObjectivesAndDeadDualStepsAreInternalErrors) {
    TestSolver s;
    ClVariable a(new ClSlackVariable(1, "a")), r(new ClSlackVariable(2, "r"));
    ClVariable z(new ClObjectiveVariable("zz"));
    auto *zr = new ClLinearExpression(a, Q(-1));
    s.AddRow(z, zr);
    s.AddRow(r, new ClLinearExpression(a, Q(1), Q(2)));  // a only grows r
    try {
        s.Optimize(z);
        FAIL();
    } catch (const ExCLInternalError &ex) {
        EXPECT_EQ(ex.Description(), "objective function is unbounded!");
    }
    // A row with a negative constant and no positive pivotable term.
    s.RowExpression(r)->SetConstant(Q(-1));
    s.RowExpression(r)->SetCoefficient(a, Q(-1));
    s.MutableInfeasibleRows().insert(r);
    try {
        s.DualSimplex();
        FAIL();
    } catch (const ExCLInternalError &ex) {
        EXPECT_EQ(ex.Description(), "ratio == nil (DBL_MAX)");
    }
    delete s.RemoveRow(r);
    delete s.RemoveRow(z);
    a.Delete();
    r.Delete();
    z.Delete();
}

TEST(ClSimplexRemove, RemovalInEveryOrderRestoresTheEmptyTableau) {
    Vars v;
    ClVariable x = v("x"), y = v("y");
    // Each of the 6 removal orders of the three constraints is tried on a fresh solver.
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        ClSimplexSolver s;
        ClLinearEquation e(X(x).Plus(X(y)), K(4));
        ClLinearInequality g(x, OpGreaterOrEqual, K(1));
        ClLinearInequality l(y, OpGreaterOrEqual, K(0));
        std::vector<ClConstraint *> cs{&e, &g, &l};
        for (ClConstraint *c : cs) s.AddConstraint(c);
        EXPECT_EQ(x->Value() + y->Value(), 4);
        static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int i : perms[order]) {
            s.RemoveConstraint(cs[i]);
            EXPECT_EQ(tableau_violation(s), "");
            EXPECT_FALSE(cs[i]->IsAdded());
        }
        // Whatever the order, only the objective row remains, with no columns and no external
        // variables.
        EXPECT_EQ(s.Rows().size(), 1u) << printed(s);
        EXPECT_TRUE(s.Columns().empty());
        EXPECT_TRUE(s.ExternalBasicVars().empty());
        EXPECT_TRUE(s.ExternalParametricVars().empty());
    }
}

// 0 >= 0 adds a basic marker s2 with constant 0. Removing it, then x >= 1, leaves only the
// objective. x keeps the last value 1, and further removals fail in both forms.
TEST(ClSimplexRemove, BoundRemovalPivotsTheMarkerInAndKeepsTheLastValue) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality g(x, OpGreaterOrEqual, K(1));
    ClLinearInequality zero(K(0));
    s.AddConstraint(&g);
    s.AddConstraint(&zero);  // its marker is basic: s2 = 0
    s.RemoveConstraint(&zero);
    s.RemoveConstraint(&g);
    EXPECT_EQ(s.Rows().size(), 1u);
    EXPECT_EQ(x->Value(), 1);
    EXPECT_THROW(s.RemoveConstraint(&g), ExCLConstraintNotFound);
    EXPECT_EQ(g.TimesAdded(), 0);
    EXPECT_FALSE(s.RemoveConstraintNoThrow(&g));
}

TEST(ClSimplexRemove, RemovingAnEquationKeepsItsTwinAnEquation) {
    // The second copy of x2 = 2 gets a basic dummy whose row mentions the
    // first copy's dummy. Removing the first copy must hand its role to the
    // basic dummy, not to the slack row of x2 <= 2 (which would leave the
    // twin as the inequality x2 <= 2).
    Vars v;
    ClVariable x1 = v("x1"), x2 = v("x2");
    ClSimplexSolver s;
    ClLinearEquation a(X(x2), K(2)), twin(X(x2), K(2));
    ClLinearInequality cap(x2, OpLessOrEqual, K(2));
    ClLinearInequality mix(X(x1, 2).Plus(X(x2, 2)).Plus(K(3)));
    ClLinearInequality lower(X(x1).Plus(K(1)));
    s.AddConstraint(&a);
    s.AddConstraint(&cap);
    s.AddConstraint(&twin);
    s.AddConstraint(&mix);
    s.RemoveConstraint(&a);
    s.AddConstraint(&lower);
    // The twin still fixes x2 at 2 after the original is removed.
    EXPECT_EQ(x2->Value(), 2);
    for (ClConstraint *c : {static_cast<ClConstraint *>(&twin), static_cast<ClConstraint *>(&cap),
                            static_cast<ClConstraint *>(&mix), static_cast<ClConstraint *>(&lower)})
        EXPECT_TRUE(c->IsSatisfied()) << printed(*c);
    ClLinearInequality below(x2, OpLessOrEqual, K(1));
    // x2 <= 1 fails because the twin still acts as an equation, not merely the bound x2 <= 2.
    EXPECT_THROW(s.AddConstraint(&below), ExCLRequiredFailure);
    EXPECT_EQ(tableau_violation(s), "");
}

// Removing every constraint in the order they were added must leave only the objective row. Adding
// three of them again must then decide feasibility as a fresh solver would.
TEST(ClSimplexRemove, EquationsRemovedInAdditionOrderAndAddedAgainStillDecide) {
    Vars v;
    ClVariable x1 = v("x1"), x2 = v("x2");
    ClSimplexSolver s;
    s.SetExplainFailures(true);
    ClLinearEquation e1(X(x1).Plus(X(x2, 2)), K(-1));
    ClLinearInequality b(x1, OpLessOrEqual, K(-4, 3));
    ClLinearEquation e2(X(x1).Plus(X(x2, 2)), K(-1));
    ClLinearEquation f(X(x2), K(2, 9));
    std::vector<ClConstraint *> all{&e1, &b, &e2, &f};
    for (ClConstraint *c : all) s.AddConstraint(c);
    for (ClConstraint *c : all) s.RemoveConstraint(c);
    EXPECT_EQ(s.Rows().size(), 1u);
    s.AddConstraint(&b);
    s.AddConstraint(&e2);
    s.AddConstraint(&f);
    // x2 = 2/9 forces x1 = -13/9, and x1 + x2 = -11/9 > -2.
    EXPECT_EQ(x1->Value(), Q(-13, 9));
    EXPECT_EQ(x2->Value(), Q(2, 9));
    ClLinearInequality last(X(x1).Plus(X(x2)), OpLessOrEqual, K(-2));
    try {
        s.AddConstraint(&last);
        FAIL() << "accepted an infeasible constraint";
    } catch (const ExCLRequiredFailureWithExplanation &ex) {
        // b is left out of the explanation because x1 = -13/9 already lies below -4/3 = -12/9, so
        // b plays no part in the clash.
        EXPECT_EQ(names_of(ex, {{&e2, "e2"}, {&f, "f"}, {&last, "last"}, {&b, "b"}}),
                  (std::set<std::string>{"e2", "f", "last"}));
    }
}

TEST(ClSimplexRemove, ARemovedMarkerHandsItsRoleToTheBasicDummyOfLeastSerial) {
    // x = 2 and four copies of it: x = 2 - d, d being the original's
    // marker, and each copy's dummy is basic in a row d_i = d. Removing the
    // original must choose one of the four basic dummies to leave; the one
    // made first (t1's) leaves, so its marker becomes the parameter of x and
    // of the other copies. The choice shows in the explanation of a later
    // failure, which names the constraints whose markers are in the failing
    // row.
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    s.SetExplainFailures(true);
    ClLinearEquation e(X(x), K(2));
    ClLinearEquation t1(X(x), K(2)), t2(X(x), K(2)), t3(X(x), K(2)), t4(X(x), K(2));
    std::vector<ClLinearEquation *> twins{&t1, &t2, &t3, &t4};
    s.AddConstraint(&e);
    for (ClConstraint *t : twins) s.AddConstraint(t);
    // Before the removal each copy's dummy is basic, expressed through the original's marker.
    for (ClConstraint *t : twins) ASSERT_TRUE(s.IsBasicVar(s.MarkerOf(t))) << printed(s);
    s.RemoveConstraint(&e);
    EXPECT_EQ(tableau_violation(s), "");
    ClVariable m1 = s.MarkerOf(&t1);
    EXPECT_FALSE(s.IsBasicVar(m1)) << printed(s);
    // x is now expressed through t1's marker, which has become parametric.
    EXPECT_EQ(printed(*s.RowExpression(x)), "2 + -1*" + printed(m1));
    for (ClConstraint *t : {&t2, &t3, &t4}) {
        ClVariable d = s.MarkerOf(t);
        const ClLinearExpression *row = s.RowExpression(d);
        // Every other copy's dummy is basic and equal to t1's marker.
        EXPECT_EQ(row ? printed(*row) : "no row for " + printed(d), "1*" + printed(m1));
    }
    EXPECT_EQ(x->Value(), 2);
    ClLinearInequality below(x, OpLessOrEqual, K(1));
    try {
        s.AddConstraint(&below);
        FAIL() << "accepted an infeasible constraint";
    } catch (const ExCLRequiredFailureWithExplanation &ex) {
        EXPECT_EQ(names_of(ex, {{&t1, "t1"}, {&t2, "t2"}, {&t3, "t3"}, {&t4, "t4"}, {&below, "below"}}),
                  (std::set<std::string>{"t1", "below"}));
    }
    EXPECT_EQ(tableau_violation(s), "");
}

// A no-throw addition gives false for a required failure or a strict inequality, but a second
// addition of g still throws. A failed no-throw removal leaves SolvePending true.
TEST(ClSimplexSolverInterface, NoThrowFormsCatchOnlyTheExpectedFailures) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality g(x, OpGreaterOrEqual, K(1)), l(x, OpLessOrEqual, K(0)), strict(x, OpLess, K(3));
    EXPECT_TRUE(s.AddConstraintNoThrow(&g));
    EXPECT_FALSE(s.AddConstraintNoThrow(&l));
    EXPECT_FALSE(s.AddConstraintNoThrow(&strict));
    EXPECT_THROW(s.AddConstraintNoThrow(&g), ExCLInternalError);
    EXPECT_TRUE(s.SolveNoThrow());
    EXPECT_TRUE(s.RemoveConstraintNoThrow(&g));
    EXPECT_FALSE(s.SolvePending());
    EXPECT_FALSE(s.RemoveConstraintNoThrow(&g));
    EXPECT_TRUE(s.SolvePending());
    // An edit on a variable outside the tableau is a misuse, not a failure.
    ClEditConstraint edit(x);
    EXPECT_THROW(s.AddConstraintNoThrow(&edit), ExCLEditMisuse);
}

// Stays hold x = 3 and y = 5. An edit to 12 fits the cap, since 12 + 5 = 17 <= 20. An edit to 18
// would make 23, so y's stay yields and y drops to 2.
TEST(ClSimplexInteractive, StaysAndEditsMoveVariablesToSuggestedValues) {
    Vars v;
    ClVariable x = v("x", 3), y = v("y", 5);
    ClSimplexSolver s;
    ClPoint p{x, y};
    s.AddStaysForPoint(p);
    ClLinearInequality cap(X(x).Plus(X(y)), OpLessOrEqual, K(20));
    s.AddConstraint(&cap);
    EXPECT_EQ(x->Value(), 3);
    EXPECT_EQ(y->Value(), 5);
    ClEditConstraint edit(x);
    s.AddConstraint(&edit);
    s.SuggestValue(x, Q(12));
    s.Resolve();
    EXPECT_EQ(x->Value(), 12);
    EXPECT_EQ(y->Value(), 5);
    // Beyond the cap the stay of y gives way.
    s.SuggestValue(x, Q(18));
    s.Resolve();
    EXPECT_EQ(x->Value(), 18);
    EXPECT_EQ(y->Value(), 2);
    EXPECT_EQ(tableau_violation(s), "");
    // The same value again shifts nothing.
    std::string before = printed(s);
    s.SuggestValue(x, Q(18));
    // Suggesting the value x already has leaves the whole printed solver unchanged.
    EXPECT_EQ(printed(s), before);
    try {
        // y has a stay but no edit, so suggesting a value for it is a misuse.
        s.SuggestValue(y, Q(1));
        FAIL();
    } catch (const ExCLEditMisuse &ex) {
        EXPECT_EQ(ex.Description(), "SuggestValue for variable [y:2], but var is not an edit variable");
    }
    s.RemoveConstraint(&edit);
    EXPECT_TRUE(s.EditInfoList().empty());
    s.RemoveConstraint(&cap);
    EXPECT_EQ(tableau_violation(s), "");
}

TEST(ClSimplexInteractive, DualTiesGiveWayToTheStayMadeFirst) {
    // x + y <= w with equal stays on x and y; pulling w down from 10 to 4
    // leaves the cap's row infeasible, and relaxing either stay repairs it
    // at the same cost. The dual ratio test's tie goes to the first
    // variable in order: the error variable of the stay made first, so
    // that variable alone gives way.
    struct Case {
        bool xFirst;
        long x, y;
    };
    // Worked cases: with x's stay first, x drops to 4 - 5 = -1 while y stays 5; with y's stay
    // first, y drops to 4 - 3 = 1 while x stays 3.
    for (const Case &c : {Case{true, -1, 5}, Case{false, 3, 1}}) {
        SCOPED_TRACE(c.xFirst ? "stay on x made first" : "stay on y made first");
        Vars v;
        ClVariable x = v("x", 3), y = v("y", 5), w = v("w", 10);
        ClSimplexSolver s;
        ClPoint p = c.xFirst ? ClPoint{x, y} : ClPoint{y, x};
        s.AddStaysForPoint(p);
        ClLinearInequality cap(X(x).Plus(X(y)), OpLessOrEqual, X(w));
        s.AddConstraint(&cap);
        ClEditConstraint edit(w);
        s.AddConstraint(&edit);
        s.SuggestValue(w, Q(4));
        s.Resolve();
        EXPECT_EQ(w->Value(), 4);
        EXPECT_EQ(x->Value(), c.x);
        EXPECT_EQ(y->Value(), c.y);
        EXPECT_EQ(tableau_violation(s), "");
        s.RemoveConstraint(&edit);
        s.RemoveConstraint(&cap);
    }
}

// ResolveWithValues takes values in edit-list order, so x gets 4 and y gets 9.
// RemoveEditVarsBeyond(n) keeps the first n edits: 1 keeps only x's, 0 keeps none.
TEST(ClSimplexInteractive, RemoveEditVarsBeyondDeletesTheLaterEditConstraints) {
    Vars v;
    ClVariable x = v("x", 1), y = v("y", 2);
    ClSimplexSolver s;
    s.AddStaysForPoint(ClPoint{x, y});
    s.AddConstraint(new ClEditConstraint(x));
    s.AddConstraint(new ClEditConstraint(y));
    ASSERT_EQ(s.EditInfoList().size(), 2u);
    s.ResolveWithValues({Q(4), Q(9)});
    EXPECT_EQ(x->Value(), 4);
    EXPECT_EQ(y->Value(), 9);
    s.RemoveEditVarsBeyond(1);
    ASSERT_EQ(s.EditInfoList().size(), 1u);
    EXPECT_EQ(s.EditInfoList()[0].variable, x);
    s.RemoveEditVarsBeyond(0);
    EXPECT_TRUE(s.EditInfoList().empty());
    EXPECT_EQ(tableau_violation(s), "");
}

// Each later point's stays weigh twice as much as the previous point's: 1, 2 and 4 as objective
// coefficients of the plus error variables, in creation order.
TEST(ClSimplexInteractive, StaysForPointsWeighOneTwoFour) {
    Vars v;
    ClVariable a = v("a"), b = v("b"), c = v("c"), d = v("d"), e = v("e"), f = v("f");
    ClSimplexSolver s;
    ClPoint p1{a, b}, p2{c, d}, p3{e, f};
    s.AddStaysForPoints({&p1, &p2, &p3}, WeakStrength());
    ASSERT_EQ(s.StayPlusErrorVars().size(), 6u);
    const ClLinearExpression *z = s.RowExpression(s.ObjectiveVar());
    std::vector<mpq_class> w;
    for (ClVariable ep : s.StayPlusErrorVars()) w.push_back(z->CoefficientFor(ep));
    EXPECT_EQ(w, (std::vector<mpq_class>{Q(1), Q(1), Q(2), Q(2), Q(4), Q(4)}));
    EXPECT_EQ(printed(s.StayPlusErrorVars()),
              "6:[ [ep1:slack], [ep2:slack], [ep3:slack], [ep4:slack], [ep5:slack], [ep6:slack] ]");
}

// The first new strength gives the same coefficient as weak here, so the objective text is
// unchanged. Strong with weight 3 gives 3000000000000 on each term, and weight 1 gives
// 1000000000000.
TEST(ClSimplexInteractive, StrengthChangesReweighTheObjectiveOnlyWhenTheFoldChanges) {
    Vars v;
    ClVariable x = v("x", 2);
    ClSimplexSolver s;
    ClStayConstraint stay(x, WeakStrength());
    s.AddConstraint(&stay);
    std::string before = printed(*s.RowExpression(s.ObjectiveVar()));
    s.UpdateStrength(&stay, ClStrength("other", Q(0), Q(0), Q(1)));
    EXPECT_EQ(printed(*s.RowExpression(s.ObjectiveVar())), before);
    s.UpdateStrengthAndWeight(&stay, StrongStrength(), Q(3));
    const ClLinearExpression *z = s.RowExpression(s.ObjectiveVar());
    for (const auto &t : z->Terms()) EXPECT_EQ(t.coeff, Q(3000000000000));
    s.UpdateWeight(&stay, Q(1));
    for (const auto &t : s.RowExpression(s.ObjectiveVar())->Terms()) EXPECT_EQ(t.coeff, Q(1000000000000));
    s.RemoveConstraint(&stay);
    EXPECT_TRUE(s.RowExpression(s.ObjectiveVar())->IsConstant());
}

// FIsConstraintSatisfied runs in a child so its error stream can be captured. Exit 0 means it
// returned true, exit 3 false.
TEST(ClSimplexInteractive, ConsistencyCheckComplainsOnTheErrorStream) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    ClLinearInequality g(x, OpGreaterOrEqual, K(1));
    s.AddConstraint(&g);
    ChildResult ok = run_in_child([&] { std::exit(s.FIsConstraintSatisfied(&g) ? 0 : 3); });
    EXPECT_EQ(ok.exit_code, 0);
    EXPECT_EQ(ok.err, "");
    // x is changed outside the solver, so the solver still answers true but writes the complaint.
    x->SetValue(Q(0));
    ChildResult bad = run_in_child([&] { std::exit(s.FIsConstraintSatisfied(&g) ? 0 : 3); });
    EXPECT_EQ(bad.exit_code, 0);
    EXPECT_EQ(bad.err, "FIsConstraintSatisfied: solver says satisfiable, but constraint does not\n");
    ClLinearInequality never(x, OpGreaterOrEqual, K(1));
    // A constraint that was never added is not found.
    EXPECT_THROW(s.FIsConstraintSatisfied(&never), ExCLConstraintNotFound);
}

// Dumps of an empty solver, its internal counts, then the tableau part alone after one bound.
TEST(ClSimplexPrint, DumpsOfTheSolver) {
    Vars v;
    ClVariable x = v("x");
    ClSimplexSolver s;
    EXPECT_EQ(printed(s),
              "Tableau:\n[Z:obj] <-=-> 0\n\nColumns:\n\nInfeasible rows: {  }\nExternal basic variables: {  }\n"
              "External parametric variables: {  }\n_stayPlusErrorVars: 0:[  ]\n_stayMinusErrorVars: 0:[  ]\n"
              "_editInfoList:\n\n");
    std::ostringstream info;
    s.PrintInternalInfo(info);
    EXPECT_EQ(info.str(), "ncns:0; cols:0; infrows:0; ebvars:0; epvars:0; edvars: 0\nParametric: \nBasic: \n");
    ClLinearInequality g(x, OpGreaterOrEqual, K(1));
    s.AddConstraint(&g);
    std::ostringstream tab;
    // The ClTableau form prints only the rows, columns and variable sets, without the stay and
    // edit lists.
    s.ClTableau::Print(tab);
    EXPECT_EQ(tab.str(),
              "Tableau:\n[x:1] <-=-> 1 + 1*[s1:slack]\n[Z:obj] <-=-> 0\n\nColumns:\n[s1:slack] -> { [x:1] }\n\n"
              "Infeasible rows: {  }\nExternal basic variables: { [x:1] }\nExternal parametric variables: {  }\n");
    // The second edit of one variable gets an entry without constraint or
    // error variables.
    ClEditConstraint e1(x), e2(x);
    s.AddConstraint(&e1);
    s.AddConstraint(&e2);
    std::string list = printed(s.EditInfoList());
    EXPECT_NE(list.find("[x:1] -> [[ep2:slack], [em2:slack]](1)@ -- strong:1,0,0 w{1} ta{1} RO{  } (1 + -1*[x:1] EDIT)\n"),
              std::string::npos)
        << list;
    // The second edit on x appears with nil error variables and the nil constraint.
    EXPECT_NE(list.find("[x:1] -> [clvNil, clvNil](0)@ -- NilConstraint\n"), std::string::npos) << list;
}

}  // namespace
