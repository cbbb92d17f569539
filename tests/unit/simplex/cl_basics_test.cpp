// Exceptions, variables, strengths and symbolic weights, linear expressions
// and constraints of the exact simplex.
#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "cl_test_support.h"

namespace {

TEST(ClErrors, DescriptionsAreFixedOrMessageFirst) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {ExCLError("ignored").Description(), "(ExCLError) An error has occured in CL"},
        {ExCLEditMisuse("Cannot use that operator for ClLinearInequality objects").Description(),
         "Cannot use that operator for ClLinearInequality objects"},
        {ExCLEditMisuse().Description(), "(ExCLEditMisuse) Edit protocol usage violation"},
        {ExCLInternalError().Description(), "(ExCLInternalError) An internal error has occurred"},
        {ExCLInternalError("objective function is unbounded!").Description(), "objective function is unbounded!"},
        {ExCLNonlinearExpression("x").Description(),
         "(ExCLNonlinearExpression) The resulting expression would be nonlinear"},
        {ExCLConstraintNotFound().Description(),
         "(ExCLConstraintNotFound) Tried to remove a constraint that was never added"},
        {ExCLRequiredFailure().Description(), "(ExCLRequiredFailure) A required constraint cannot be satisfied"},
        {ExCLTooDifficultSpecial().Description(), "(ExCLTooDifficultSpecial) Solver requirements are not satisfied"},
        {ExCLTooDifficultSpecial("Variable not usable inside SimplexSolver").Description(),
         "Variable not usable inside SimplexSolver"},
        {ExCLReadOnlyNotAllowed().Description(),
         "(ExCLReadOnlyNotAllowed) The read-only annotation is not permitted by the solver"},
        {ExCLStrictInequalityNotAllowed().Description(),
         "(ExCLStrictInequalityNotAllowed) The strict inequality is not permitted by the solver"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

// The lambda reports which handler caught the throw, tried in the order written, so a subclass is
// counted under the first base that matches; it returns 0 only if the thrower returns normally.
TEST(ClErrors, CategoriesCatchTheirSubclassesAndExplanationsHoldEachConstraintOnce) {
    auto caught_as_failure = [](auto thrower) {
        try {
            thrower();
        } catch (const ExCLRequiredFailure &) {
            return 1;
        } catch (const ExCLTooDifficult &) {
            return 2;
        } catch (const ExCLError &) {
            return 3;
        }
        return 0;
    };
    // Being caught by the first handler shows that the explanation-carrying failure derives from
    // ExCLRequiredFailure.
    EXPECT_EQ(caught_as_failure([] { throw ExCLRequiredFailureWithExplanation(); }), 1);
    EXPECT_EQ(caught_as_failure([] { throw ExCLStrictInequalityNotAllowed(); }), 2);
    EXPECT_EQ(caught_as_failure([] { throw ExCLReadOnlyNotAllowed(); }), 2);
    EXPECT_EQ(caught_as_failure([] { throw ExCLTooDifficultSpecial(); }), 2);
    // An internal error matches neither category, so only the base ExCLError handler catches it.
    EXPECT_EQ(caught_as_failure([] { throw ExCLInternalError(); }), 3);

    ExCLRequiredFailureWithExplanation ex;
    EXPECT_TRUE(ex.Explanation().empty());
    // Both equations are over the constant 0; only their addresses matter to the explanation.
    ClLinearEquation a{ClLinearExpression(mpq_class(0))}, b{ClLinearExpression(mpq_class(0))};
    ex.AddConstraint(&b);
    ex.AddConstraint(&a);
    // Adding b a second time leaves two entries, so the explanation holds each constraint once.
    ex.AddConstraint(&b);
    ASSERT_EQ(ex.Explanation().size(), 2u);
    // a is declared before b on the same line, so it is created first even though it was added
    // second.
    EXPECT_EQ(*ex.Explanation().begin(), &a);  // creation order
}

TEST(ClVariables, NamesCountersAndKinds) {
    long before = ClAbstractVariable::variableCounter;
    ClObjectiveVariable z("Z");
    ClFloatVariable unnamed;
    // Each variable takes the next counter value whether or not it is named. For example, with the
    // counter at 10, z takes 11 and unnamed takes 12, giving the name "v12".
    EXPECT_EQ(unnamed.Name(), "v" + std::to_string(before + 2));
    ClSlackVariable s3(3, "s");
    // A slack's name is its prefix followed by the number passed in, not the counter.
    EXPECT_EQ(s3.Name(), "s3");
    // Three constructions so far, z, unnamed and s3, each raise the counter by one.
    EXPECT_EQ(ClAbstractVariable::variableCounter, before + 3);
    ClDummyVariable d(1, "d");

    struct Kind {
        const ClAbstractVariable *v;
        bool external, pivotable, restricted, dummy;
        const char *print;
    } kinds[] = {
        {&unnamed, true, false, false, false, nullptr},
        {&s3, false, true, true, false, "[s3:slack]"},
        {&d, false, false, true, true, "[d1:dummy]"},
        {&z, false, false, false, false, "[Z:obj]"},
    };
    for (const Kind &k : kinds) {
        EXPECT_EQ(k.v->IsExternal(), k.external) << k.v->Name();
        EXPECT_EQ(k.v->IsPivotable(), k.pivotable) << k.v->Name();
        EXPECT_EQ(k.v->IsSignRestricted(), k.restricted) << k.v->Name();
        EXPECT_EQ(k.v->IsDummy(), k.dummy) << k.v->Name();
        // The float variable's printed form is not checked here.
        if (k.print) {
            // ClVariable is built from a non-const pointer while the table holds const ones.
            EXPECT_EQ(printed(ClVariable(const_cast<ClAbstractVariable *>(k.v))), k.print);
        }
    }
    s3.SetValue(mpq_class(5));
    // Setting a value on a slack variable has no effect: both its value and its integer value stay
    // 0.
    EXPECT_EQ(s3.Value(), 0);
    EXPECT_EQ(s3.IntegerValue(), 0);
}

// A handle made with name and value omitted designates a new float
// variable, named after the counter like any unnamed variable; only
// nullptr (clvNil) makes the nil handle.
TEST(ClVariables, AHandleWithoutArgumentsMakesANewFloatVariable) {
    long before = ClAbstractVariable::variableCounter;
    ClVariable a, b;
    ClVariable nil(nullptr);
    // a and b each create a variable; the nil handle creates none.
    EXPECT_EQ(ClAbstractVariable::variableCounter, before + 2);
    ASSERT_FALSE(a.IsNil());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsFloat());
    EXPECT_EQ(a->Name(), "v" + std::to_string(before + 1));
    // The new float's printed value is 0.
    EXPECT_EQ(printed(b), "[v" + std::to_string(before + 2) + ":0]");
    EXPECT_TRUE(nil.IsNil());
    EXPECT_EQ(nil, clvNil);
    a.Delete();
    b.Delete();
}

TEST(ClVariables, AVariableOfNoKindCannotBeUsedInTheSolver) {
    // Plain overrides only Print, so it has no kind, and the kind queries throw.
    struct Plain : ClAbstractVariable {
        std::ostream &Print(std::ostream &os) const override { return os; }
    } plain;
    try {
        plain.IsPivotable();
        // Reached only if IsPivotable returns instead of throwing.
        FAIL();
    } catch (const ExCLTooDifficultSpecial &ex) {
        EXPECT_EQ(ex.Description(), "Variable not usable inside SimplexSolver");
    }
    EXPECT_THROW(plain.IsSignRestricted(), ExCLTooDifficultSpecial);
}

// The cases fit adding 1/2 and truncating toward zero. For example, -7/4 + 1/2 = -5/4 truncates to
// -1, not -2, and -1/2 + 1/2 gives 0.
TEST(ClVariables, FloatValuesPrintAsGmpAndRoundHalfUpTowardZero) {
    ClFloatVariable x("x", Q(3, 2));
    EXPECT_EQ(printed(ClVariable(&x)), "[x:3/2]");
    struct Case {
        mpq_class value;
        long rounded;
    } cases[] = {{Q(3, 2), 2}, {Q(1, 2), 1}, {Q(-1, 2), 0}, {Q(-3, 2), -1}, {Q(-7, 4), -1}, {Q(5), 5}};
    for (const Case &c : cases) {
        x.SetValue(c.value);
        EXPECT_EQ(x.IntegerValue(), c.rounded) << c.value;
    }
    x.AssignValue(Q(-4));
    // A whole value prints without a denominator.
    EXPECT_EQ(printed(ClVariable(&x)), "[x:-4]");
}

TEST(ClVariables, HandlesCompareByIdentityAndSortByCreation) {
    // Both variables share a name, so any distinction between them must come from identity.
    ClFloatVariable a("same"), b("same");
    ClVariable ha(&a), ha2(&a), hb(&b);
    EXPECT_EQ(ha, ha2);
    EXPECT_NE(ha, hb);
    // a is created before b, so its handle sorts first; the nil handle sorts before any variable.
    EXPECT_TRUE(ha < hb);
    EXPECT_TRUE(clvNil < ha);
    EXPECT_TRUE(clvNil.IsNil());
    EXPECT_EQ(printed(clvNil), "clvNil");
    ClVarSet set;
    set.insert(hb);
    set.insert(ha);
    set.insert(ha2);
    // ha2 duplicates ha and is not stored again; the set prints in creation order.
    EXPECT_EQ(printed(set), "{ [same:0], [same:0] }");
    EXPECT_EQ(set.front(), ha);
    // An empty set prints two spaces between the braces.
    EXPECT_EQ(printed(ClVarSet()), "{  }");
}

// Random inserts and erases against std::set over a pool of consecutive
// serial numbers, so that probe runs collide, wrap around the table's end and
// are closed up by erases; the table grows from empty several times.
TEST(ClColumns, HashSetAgreesWithAnOrderedSetUnderRandomEdits) {
    std::vector<std::unique_ptr<ClFloatVariable>> pool;
    for (int i = 0; i < 300; ++i) pool.push_back(std::make_unique<ClFloatVariable>("c" + std::to_string(i)));
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        ClColumn col;
        std::set<long> model;
        // A small span packs the edits onto a few variables, while a large span spreads them out.
        std::size_t span = 4 + rng() % pool.size();
        for (int step = 0; step < 3000; ++step) {
            ClVariable v(pool[rng() % span].get());
            // Two of every three edits are inserts on average, so the column tends to grow.
            if (rng() % 3 != 0) {
                // insert must report true only when the variable was absent, matching the bool
                // from std::set::insert.
                EXPECT_EQ(col.insert(v), model.insert(v.Serial()).second);
            } else {
                // erase must report whether a variable was actually removed.
                EXPECT_EQ(col.erase(v), model.erase(v.Serial()) == 1);
            }
            // The probe is drawn from the whole pool, so it also tests variables the column never
            // held.
            ClVariable probe(pool[rng() % pool.size()].get());
            ASSERT_EQ(col.contains(probe), model.count(probe.Serial()) == 1);
        }
        ASSERT_EQ(col.size(), model.size());
        std::vector<long> walked;
        for (ClVariable v : col) walked.push_back(v.Serial());
        // Walking the column gives no particular order, so the serials are sorted before they are
        // compared.
        std::sort(walked.begin(), walked.end());
        EXPECT_EQ(walked, std::vector<long>(model.begin(), model.end()));
        std::vector<long> sorted;
        for (ClVariable v : col.Sorted()) sorted.push_back(v.Serial());
        // Sorted must already yield serial order.
        EXPECT_EQ(sorted, walked);
        ClColumn moved(std::move(col));
        // A moved-from column is left empty.
        EXPECT_TRUE(col.empty());
        EXPECT_EQ(moved.size(), model.size());
        for (long serial : model) EXPECT_TRUE(moved.contains(ClVariable(pool[serial - pool[0]->Serial()].get())));
    }
    ClColumn small;
    small.insert(ClVariable(pool[2].get()));
    small.insert(ClVariable(pool[0].get()));
    EXPECT_EQ(printed(small), "{ [c0:0], [c2:0] }");
    EXPECT_EQ(printed(ClColumn()), "{  }");
}

TEST(ClStrengths, LexicographicWeightsAndTheirFold) {
    // Weights compare level by level, and the first level that differs decides the order, so
    // strong (1,0,0) stays below required (1000,1000,1000).
    ClSymbolicWeight weak(Q(0), Q(0), Q(1)), medium(Q(0), Q(1), Q(0)), strong(Q(1), Q(0), Q(0));
    ClSymbolicWeight required(Q(1000), Q(1000), Q(1000));
    EXPECT_TRUE(weak < medium);
    EXPECT_TRUE(medium < strong);
    EXPECT_TRUE(strong < required);
    EXPECT_TRUE(required > weak && required >= medium && weak <= weak && !(weak < weak));
    ClSymbolicWeight two(2, Q(0));
    EXPECT_TRUE(two < ClSymbolicWeight::Zero());
    EXPECT_TRUE(two.IsNegative());
    EXPECT_FALSE(ClSymbolicWeight::Zero().IsNegative());
    // The first nonzero level decides the sign, so -1 on the middle level outweighs 5 on the last.
    EXPECT_TRUE(ClSymbolicWeight(Q(0), Q(-1), Q(5)).IsNegative());
    // The fold weights the three levels by 10^12, 10^6 and 1: 1000·10^12 + 1000·10^6 + 1000 gives
    // 1000001000001000.
    EXPECT_EQ(required.AsRational(), mpq_class("1000001000001000"));
    EXPECT_EQ(strong.AsRational(), mpq_class("1000000000000"));

    ClSymbolicWeight w(Q(1), Q(2), Q(3));
    // Add, ScaleBy and Negate change w in place and chain. (1,2,3) + (1,1,1) = (2,3,4), doubled is
    // (4,6,8), and negated is (-4,-6,-8).
    w.Add(ClSymbolicWeight(Q(1), Q(1), Q(1))).ScaleBy(Q(2)).Negate();
    EXPECT_EQ(w.Levels(), (std::vector<mpq_class>{Q(-4), Q(-6), Q(-8)}));
    // DividedBy returns a new weight: -4/4 = -1, -6/4 = -3/2 and -8/4 = -2.
    EXPECT_EQ(w.DividedBy(Q(4)).Levels(), (std::vector<mpq_class>{Q(-1), Q(-3, 2), Q(-2)}));
    // The result keeps the left operand's two levels: 0-1 and 0-2.
    EXPECT_EQ(two.Minus(ClSymbolicWeight(Q(1), Q(2), Q(3))).Levels(), (std::vector<mpq_class>{Q(-1), Q(-2)}));
}

TEST(ClStrengths, RequiredByLevelsAndPrintedWithThem) {
    // Being required depends on the levels all being 1000, not on the name.
    EXPECT_TRUE(RequiredStrength().IsRequired());
    EXPECT_TRUE(ClStrength("any", Q(1000), Q(1000), Q(1000)).IsRequired());
    EXPECT_FALSE(ClStrength("<Required>", Q(1000), Q(1000), Q(999)).IsRequired());
    // A required strength prints only its name; any other prints its name followed by its levels,
    // separated by commas.
    EXPECT_EQ(printed(RequiredStrength()), "<Required>");
    EXPECT_EQ(printed(StrongStrength()), "strong:1,0,0");
    EXPECT_EQ(printed(MediumStrength()), "medium:0,1,0");
    EXPECT_EQ(printed(ClStrength("odd", Q(1, 2), Q(0), Q(-3))), "odd:1/2,0,-3");
    // Weak folds to 1, since only its last level, which is weighted by 1, is set.
    EXPECT_EQ(WeakStrength().SymbolicWeight().AsRational(), 1);
}

class ClExpressions : public ::testing::Test {
protected:
    ClFloatVariable av{"a"}, bv{"b"}, vv{"v"}, wv{"w"};
    ClVariable a{&av}, b{&bv}, v{&vv}, w{&wv};
};

TEST_F(ClExpressions, AddingTermsNeverLeavesZeros) {
    // e starts as 1 + 2a.
    ClLinearExpression e(a, Q(2), Q(1));
    // Adding 0 for an absent variable adds no term.
    e.AddVariable(b, Q(0));
    EXPECT_EQ(e.Terms().size(), 1u);
    // Adding -2 to a's coefficient of 2 cancels it, and the term is removed.
    e.AddVariable(a, Q(-2));
    EXPECT_TRUE(e.IsConstant());
    ClLinearExpression f(a, Q(3));
    f.AddVariable(b, Q(1)).AddVariable(v, Q(-1));
    // f plus f times -1 cancels every term.
    EXPECT_TRUE(f.Plus(f.Times(Q(-1))).IsConstant());
    ClLinearExpression g = f.Minus(f);
    EXPECT_TRUE(g.IsConstant());
    EXPECT_EQ(g.Constant(), 0);
    // Stored zeros stay until an addition touches them.
    ClLinearExpression h = f.Times(Q(0));
    // Times(0) keeps the three terms with coefficient 0, so h is not constant.
    EXPECT_FALSE(h.IsConstant());
    h.ScaleBy(Q(0));
    EXPECT_EQ(h.Terms().size(), 3u);
    h.AddVariable(a, Q(0));
    // Adding to a's stored zero leaves 0, and that term is then removed.
    EXPECT_EQ(h.Terms().size(), 2u);
}

TEST_F(ClExpressions, MergesAgreeWithTermByTermAddition) {
    // Longer sources take the merge path; the result must equal adding
    // each term on its own, including terms that cancel.
    ClFloatVariable extra[6] = {ClFloatVariable("p"), ClFloatVariable("q"), ClFloatVariable("r"),
                                ClFloatVariable("s"), ClFloatVariable("t"), ClFloatVariable("u")};
    std::vector<ClVariable> vars{a, b, v, w};
    for (auto &x : extra) vars.emplace_back(&x);
    std::mt19937 rng(7);
    // Each round builds x and y from random coefficients in -2..2 over ten variables; n has a
    // numerator in -3..3 and a denominator in 1..3.
    for (int round = 0; round < 500; ++round) {
        ClLinearExpression x(Q(static_cast<long>(rng() % 5)));
        ClLinearExpression y(Q(static_cast<long>(rng() % 5)));
        for (ClVariable var : vars) {
            if (rng() % 2) x.AddVariable(var, Q(static_cast<long>(rng() % 5) - 2));
            if (rng() % 2) y.AddVariable(var, Q(static_cast<long>(rng() % 5) - 2));
        }
        mpq_class n = Q(static_cast<long>(rng() % 7) - 3, static_cast<long>(rng() % 3) + 1);
        ClLinearExpression merged(x), single(x);
        merged.AddExpression(y, n);
        single.AddToConstant(n * y.Constant());
        for (const auto &t : y.Terms()) single.AddVariable(t.var, n * t.coeff);
        // Comparing printed forms checks the constant, the term order and every coefficient at
        // once.
        ASSERT_EQ(printed(merged), printed(single)) << printed(x) << " + " << n << " * " << printed(y);
    }
}

TEST_F(ClExpressions, ProductsQuotientsAndTheirNonlinearCases) {
    ClLinearExpression three(Q(3)), x1(a, Q(1), Q(1)), xa(a), xb(b);
    // A product is linear when either side is constant, in either order.
    EXPECT_EQ(printed(three.TimesExpression(x1)), "3 + 3*[a:0]");
    EXPECT_EQ(printed(x1.TimesExpression(three)), "3 + 3*[a:0]");
    EXPECT_THROW(xa.TimesExpression(xb), ExCLNonlinearExpression);
    EXPECT_THROW(x1.Divide(Q(0)), ExCLNonlinearExpression);
    EXPECT_THROW(x1.Divide(xb), ExCLNonlinearExpression);
    // ReverseDivide(y) computes y divided by the receiver, so a zero or a non-constant receiver
    // throws.
    EXPECT_THROW(ClLinearExpression(Q(0)).ReverseDivide(x1), ExCLNonlinearExpression);
    EXPECT_THROW(x1.ReverseDivide(three), ExCLNonlinearExpression);
    EXPECT_EQ(printed(x1.Divide(three)), "1/3 + 1/3*[a:0]");
    EXPECT_EQ(printed(three.ReverseDivide(x1)), "1/3 + 1/3*[a:0]");
    // ReverseMinus(y) computes y minus the receiver: 3 - (1 + a) = 2 - a.
    EXPECT_EQ(printed(x1.ReverseMinus(three)), "2 + -1*[a:0]");
    // PlusNew returns a heap-allocated sum that the caller must free.
    std::unique_ptr<ClLinearExpression> p(x1.PlusNew(xb));
    EXPECT_EQ(printed(*p), "1 + 1*[a:0] + 1*[b:0]");
}

TEST_F(ClExpressions, SolveForAndSwitchSubject) {
    ClLinearExpression e(Q(2));
    e.AddVariable(v, Q(4)).AddVariable(w, Q(-2));
    // From 2 + 4v - 2w = 0 it follows that v = -1/2 + 1/2·w; the call returns 1/4, the reciprocal
    // of v's coefficient, and rewrites e without v.
    EXPECT_EQ(e.SolveFor(v), Q(1, 4));
    EXPECT_EQ(printed(e), "-1/2 + 1/2*[w:0]");
    // Row x = 3 + 2y becomes y = -3/2 + 1/2 x (a and b stand for x and y).
    ClLinearExpression r(b, Q(2), Q(3));
    r.SwitchSubject(a, b);
    EXPECT_EQ(printed(r), "-3/2 + 1/2*[a:0]");
}

TEST_F(ClExpressions, PrintFormsQueriesAndEvaluation) {
    ClLinearExpression zero(Q(0));
    // A zero constant prints only when there are no terms.
    EXPECT_EQ(printed(zero), "0");
    ClLinearExpression e(Q(0));
    e.AddVariable(a, Q(2)).AddVariable(b, Q(-1));
    EXPECT_EQ(printed(e), "2*[a:0] + -1*[b:0]");
    e.SetConstant(Q(5));
    EXPECT_EQ(printed(e), "5 + 2*[a:0] + -1*[b:0]");
    EXPECT_EQ(e.CoefficientFor(b), -1);
    EXPECT_EQ(e.CoefficientFor(v), 0);
    av.SetValue(Q(1, 3));
    bv.SetValue(Q(2));
    // 5 + 2·(1/3) - 2 = 11/3.
    EXPECT_EQ(e.Evaluate(), Q(11, 3));
    // Float variables are not pivotable, so an expression of only floats gives the nil handle.
    EXPECT_EQ(e.FirstPivotableVariable(), clvNil);
    try {
        // A constant expression has no terms, and the call throws instead of returning nil.
        zero.FirstPivotableVariable();
        FAIL();
    } catch (const ExCLInternalError &ex) {
        EXPECT_EQ(ex.Description(), "(ExCLInternalError) No pivotable variables in Constant expression");
    }
    ClSlackVariable s(1, "s");
    e.AddVariable(ClVariable(&s), Q(1));
    // A slack variable is pivotable, so it is found once it becomes a term.
    EXPECT_EQ(e.FirstPivotableVariable(), ClVariable(&s));
}

class ClConstraints : public ::testing::Test {
protected:
    ClFloatVariable xv{"x"}, yv{"y"};
    ClVariable x{&xv}, y{&yv};
};

TEST_F(ClConstraints, InequalitiesFromAVariable) {
    ClLinearExpression five(Q(5));
    ClLinearInequality le(x, OpLessOrEqual, five);
    // x <= 5 is stored as 5 - x, which must be at least 0; at the boundary x = 5 it is satisfied.
    EXPECT_EQ(printed(le.Expression()), "5 + -1*[x:0]");
    xv.SetValue(Q(5));
    EXPECT_TRUE(le.IsSatisfied());
    xv.SetValue(Q(6));
    EXPECT_FALSE(le.IsSatisfied());
    ClLinearInequality gt(x, OpGreater, five);
    // The expression prints x's current value, which is 6 here.
    EXPECT_EQ(printed(gt.Expression()), "-5 + 1*[x:6]");
    EXPECT_TRUE(gt.IsStrictInequality());
    xv.SetValue(Q(5));
    // Strictness excludes the boundary: -5 + 5 = 0 fails, while 11/2 gives 1/2 and passes.
    EXPECT_FALSE(gt.IsSatisfied());
    xv.SetValue(Q(11, 2));
    EXPECT_TRUE(gt.IsSatisfied());
    ClLinearInequality lt(x, OpLess, five);
    // < yields the same expression as <= and differs only in the strictness flag.
    EXPECT_EQ(printed(lt.Expression()), printed(le.Expression()));
    EXPECT_TRUE(lt.IsStrictInequality());
    EXPECT_FALSE(le.IsStrictInequality());
    try {
        // 7 is not a relation, so the constructor throws ExCLEditMisuse.
        ClLinearInequality bad(x, 7, five);
        FAIL();
    } catch (const ExCLEditMisuse &ex) {
        EXPECT_EQ(ex.Description(), "Cannot use that operator for ClLinearInequality objects");
    }
}

TEST_F(ClConstraints, InequalitiesAndEquationsFromExpressions) {
    ClLinearExpression ex(x), ey2(y, Q(1), Q(2));
    // x >= y + 2 becomes x - y - 2, and <= negates that expression.
    EXPECT_EQ(printed(ClLinearInequality(ex, OpGreaterOrEqual, ey2).Expression()), "-2 + 1*[x:0] + -1*[y:0]");
    EXPECT_EQ(printed(ClLinearInequality(ex, OpLessOrEqual, ey2).Expression()), "2 + -1*[x:0] + 1*[y:0]");
    // An equation subtracts its right side: (1 + x) - 3 = -2 + x.
    EXPECT_EQ(printed(ClLinearEquation(ClLinearExpression(x, Q(1), Q(1)), ClLinearExpression(Q(3))).Expression()),
              "-2 + 1*[x:0]");
}

TEST_F(ClConstraints, StrengthWeightPrintAndAddedCount) {
    ClLinearInequality strict(x, OpGreater, ClLinearExpression(Q(1)));
    // The defaults are required strength and weight 1. The strict inequality prints as >=, since
    // only its flag records strictness.
    EXPECT_EQ(printed(strict), "<Required> w{1} ta{0} RO{  } (-1 + 1*[x:0] >= 0 )");
    ClLinearEquation weak(ClLinearExpression(y), ClLinearExpression(Q(0)), WeakStrength(), Q(1, 2));
    EXPECT_EQ(printed(weak), "weak:0,0,1 w{1/2} ta{0} RO{  } (1*[y:0] = 0 )");
    EXPECT_FALSE(weak.IsRequired());
    EXPECT_TRUE(strict.IsRequired());
    EXPECT_FALSE(ClLinearEquation(ClLinearExpression(y), ClStrength("<Required>", Q(1000), Q(1000), Q(999)))
                     .IsRequired());
    // For a weak strength the folded weight is 1/2 times the weak fold of 1.
    EXPECT_EQ(weak.FoldedWeight(), Q(1, 2));
    xv.SetValue(Q(4));
    ClStayConstraint stay(x, StrongStrength(), Q(2));
    EXPECT_TRUE(stay.IsStayConstraint());
    // A stay holds x at its current value: 4 - x, with x printed as 4.
    EXPECT_EQ(printed(stay), "strong:1,0,0 w{2} ta{0} RO{  } (4 + -1*[x:4] STAY)");
    EXPECT_FALSE(stay.IsAdded());
    ClSimplexSolver s;
    ClLinearInequality ge(x, OpGreaterOrEqual, ClLinearExpression(Q(0)));
    s.AddConstraint(&ge);
    // Adding the constraint to a solver marks it as added, and removing it clears the mark.
    EXPECT_TRUE(ge.IsAdded());
    s.RemoveConstraint(&ge);
    EXPECT_FALSE(ge.IsAdded());
}

}  // namespace
