// Linear expressions against a plain model (a map from variable to
// coefficient) under long random sequences of the in-place operations,
// copies, moves and destructions. Rows keep spare terms behind their
// logical end and expressions take their storage over from destroyed ones,
// so every result is checked term by term, including multi-limb numbers
// written into reused limbs.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cl_test_support.h"

namespace {

// The model of an expression: constant plus terms, ordered like the
// expression's terms (by variable serial).
struct Model {
    mpq_class constant;
    std::map<long, std::pair<ClVariable, mpq_class>> terms;

    // What the combining operations do with one term: an existing term
    // takes the sum and goes when it is 0; a missing term comes only when
    // the amount is not 0.
    void Add(ClVariable v, const mpq_class &a) {
        auto it = terms.find(v.Serial());
        if (it != terms.end()) {
            it->second.second += a;
            if (sgn(it->second.second) == 0) terms.erase(it);
        } else if (sgn(a) != 0) {
            terms.emplace(v.Serial(), std::make_pair(v, a));
        }
    }
    void AddScaled(const Model &e, const mpq_class &n) {
        constant += n * e.constant;
        for (const auto &kv : e.terms) Add(kv.second.first, n * kv.second.second);
    }
    void Set(ClVariable v, const mpq_class &a) { terms.insert_or_assign(v.Serial(), std::make_pair(v, a)); }
    void Scale(const mpq_class &x) {
        constant *= x;
        for (auto &kv : terms) kv.second.second *= x;
    }
};

std::string describe(const Model &m) {
    std::string s = m.constant.get_str();
    for (const auto &kv : m.terms) s += " + " + kv.second.second.get_str() + "*" + kv.second.first->Name();
    return s;
}

std::string describe(const ClLinearExpression &e) {
    std::string s = e.Constant().get_str();
    for (std::size_t i = 0; i < e.Terms().size(); ++i)
        s += " + " + e.Terms()[i].coeff.get_str() + "*" + e.Terms()[i].var->Name();
    return s;
}

class ClExpressionModel : public ::testing::Test {
protected:
    static constexpr int kVars = 12;

    void SetUp() override {
        for (int i = 0; i < kVars; ++i) {
            owned_.push_back(std::make_unique<ClFloatVariable>("x" + std::to_string(i)));
            vars_.emplace_back(owned_.back().get());
        }
    }

    ClVariable AnyVar() { return vars_[rng_() % kVars]; }

    // Small integers, fractions, zeros now and then, and numbers of two and
    // three limbs, so that reused limbs must grow and shrink.
    mpq_class AnyNumber(bool nonzero = false) {
        for (;;) {
            mpq_class q;
            switch (rng_() % 6) {
                case 0:
                    q = mpq_class(mpz_class("340282366920938463463374607431768211457")) *
                        static_cast<long>(rng_() % 5 - 2);
                    break;
                case 1:
                    q = Q(static_cast<long>(rng_() % 9) - 4, static_cast<long>(rng_() % 4) + 1);
                    break;
                case 2:
                    q = mpq_class(mpz_class("18446744073709551629"), mpz_class(static_cast<long>(rng_() % 7) + 1));
                    q.canonicalize();
                    break;
                default:
                    q = Q(static_cast<long>(rng_() % 7) - 3);
                    break;
            }
            if (!nonzero || sgn(q) != 0) return q;
        }
    }

    // A random expression of about `size` terms, with its model.
    std::pair<std::unique_ptr<ClLinearExpression>, Model> AnyExpression(int size) {
        Model m;
        m.constant = AnyNumber();
        auto e = std::make_unique<ClLinearExpression>(m.constant);
        for (int i = 0; i < size; ++i) {
            ClVariable v = AnyVar();
            mpq_class a = AnyNumber();
            e->AddVariable(v, a);
            m.Add(v, a);
        }
        return {std::move(e), m};
    }

    std::mt19937 rng_{20261214};
    std::vector<std::unique_ptr<ClFloatVariable>> owned_;
    std::vector<ClVariable> vars_;
};

TEST_F(ClExpressionModel, RandomOperationSequencesMatchTheModel) {
    ClFloatVariable subject_var("subject");
    ClVariable subject(&subject_var);
    for (int run = 0; run < 40; ++run) {
        ClTableau tableau;
        auto [e, m] = AnyExpression(static_cast<int>(rng_() % 6));
        for (int step = 0; step < 300; ++step) {
            const unsigned op = rng_() % 12;
            std::string what = "op " + std::to_string(op) + " on " + describe(m);
            switch (op) {
                case 0: {
                    ClVariable v = AnyVar();
                    mpq_class a = AnyNumber();
                    e->AddVariable(v, a);
                    m.Add(v, a);
                    break;
                }
                case 1:
                case 2: {
                    // Sources of three terms and more take the merge path.
                    auto [src, sm] = AnyExpression(static_cast<int>(rng_() % 9));
                    mpq_class n = AnyNumber();
                    if (op == 1)
                        e->AddExpression(*src, n);
                    else
                        e->AddExpression(*src, n, subject, tableau);
                    m.AddScaled(sm, n);
                    break;
                }
                case 3: {
                    // Adding an expression to itself.
                    mpq_class n = AnyNumber();
                    e->AddExpression(*e, n);
                    Model copy = m;
                    m.AddScaled(copy, n);
                    break;
                }
                case 4: {
                    ClVariable v = AnyVar();
                    mpq_class a = AnyNumber();
                    e->SetCoefficient(v, a);
                    m.Set(v, a);
                    break;
                }
                case 5: {
                    ClVariable v = AnyVar();
                    bool present = m.terms.erase(v.Serial()) > 0;
                    EXPECT_EQ(e->EraseTerm(v), present) << what;
                    break;
                }
                case 6: {
                    mpq_class x = AnyNumber();
                    e->ScaleBy(x);
                    m.Scale(x);
                    break;
                }
                case 7: {
                    ClVariable v = AnyVar();
                    auto [by, bm] = AnyExpression(static_cast<int>(rng_() % 7));
                    if (by->FindTerm(v)) break;  // the substitute never mentions v
                    e->ReplaceVariable(v, *by, subject, tableau);
                    auto it = m.terms.find(v.Serial());
                    if (it != m.terms.end()) {
                        mpq_class k = it->second.second;
                        m.terms.erase(it);
                        m.AddScaled(bm, k);
                    }
                    break;
                }
                case 8:
                case 9: {
                    // SolveFor and SwitchSubject on a term with a coefficient
                    // other than 0; the old subject is not a term.
                    std::vector<ClVariable> candidates;
                    for (const auto &kv : m.terms)
                        if (sgn(kv.second.second) != 0) candidates.push_back(kv.second.first);
                    if (candidates.empty()) break;
                    ClVariable v = candidates[rng_() % candidates.size()];
                    mpq_class r = 1 / m.terms.at(v.Serial()).second;
                    m.terms.erase(v.Serial());
                    m.Scale(-r);
                    if (op == 8) {
                        EXPECT_EQ(e->SolveFor(v), r) << what;
                    } else {
                        ClVariable old_subject = AnyVar();
                        if (m.terms.count(old_subject.Serial())) old_subject = subject;
                        e->SwitchSubject(old_subject, v);
                        m.Set(old_subject, r);
                    }
                    break;
                }
                case 10: {
                    // Copies into fresh and into reused storage; the source
                    // goes back to the pool.
                    auto copy = std::make_unique<ClLinearExpression>(*e);
                    e.reset();
                    auto [other, om] = AnyExpression(static_cast<int>(rng_() % 9));
                    (void)om;
                    *other = *copy;
                    e = std::move(other);
                    break;
                }
                default: {
                    // Moves, and expressions made from the pool right after
                    // one was destroyed.
                    ClLinearExpression moved(std::move(*e));
                    EXPECT_TRUE(e->IsConstant()) << what;
                    e.reset();
                    ClLinearExpression fresh(Q(5));
                    EXPECT_TRUE(fresh.IsConstant());
                    EXPECT_EQ(fresh.Constant(), 5);
                    ClLinearExpression single(AnyVar(), Q(-2), Q(7));
                    EXPECT_EQ(single.Terms().size(), 1u);
                    EXPECT_EQ(single.Terms()[0].coeff, -2);
                    EXPECT_EQ(single.Constant(), 7);
                    e = std::make_unique<ClLinearExpression>(Q(0));
                    *e = std::move(moved);
                    break;
                }
            }
            ASSERT_EQ(describe(*e), describe(m)) << what << " (run " << run << ", step " << step << ")";
            ASSERT_EQ(e->IsConstant(), m.terms.empty());
            ASSERT_EQ(e->Terms().empty(), m.terms.empty());
        }
    }
}

TEST_F(ClExpressionModel, TableauReportsFollowTheTermsOfTheRow) {
    // The forms with a tableau report exactly the terms that come and go,
    // so that the column of each variable names the subject while the row
    // mentions it.
    ClFloatVariable subject_var("subject");
    ClVariable subject(&subject_var);
    ClTableau tableau;
    auto [e, m] = AnyExpression(4);
    for (const auto &t : e->Terms()) tableau.RecordTermAdded(t.var, subject);
    for (int step = 0; step < 2000; ++step) {
        if (rng_() % 3 == 0) {
            ClVariable v = AnyVar();
            auto [by, bm] = AnyExpression(static_cast<int>(rng_() % 7));
            if (!by->FindTerm(v) && e->FindTerm(v)) {
                e->ReplaceVariable(v, *by, subject, tableau);
                tableau.RecordTermRemoved(v, subject);
            }
        } else if (rng_() % 2 == 0) {
            e->AddVariable(AnyVar(), AnyNumber(), subject, tableau);
        } else {
            auto [src, sm] = AnyExpression(static_cast<int>(rng_() % 9));
            e->AddExpression(*src, AnyNumber(), subject, tableau);
        }
        for (ClVariable v : vars_) {
            const ClColumn *col = tableau.ColumnOf(v);
            bool in_column = col != nullptr && col->count(subject) > 0;
            ASSERT_EQ(in_column, e->FindTerm(v) != nullptr) << v->Name() << " at step " << step;
        }
    }
}

}  // namespace
