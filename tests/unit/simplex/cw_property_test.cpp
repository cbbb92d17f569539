// Random stacks of rows (equations, inequalities, strict rows, thin strict
// rows, disequalities, constant rows; integer, real and mixed variables),
// pushed and popped in the same order on a sequential and a random-access
// sub-solver, checked against an exact reference after every check:
//  - every answer 1 saves a point at which every stacked row holds (and,
//    with the integer handler, integral); an answer 2 one where every row
//    but the disequalities holds;
//  - every answer 0 names stacked rows that cannot hold together (an empty
//    set stands for the whole stack);
//  - where the sub-solver decides its reading of the rows exactly, the
//    answer is the reference's, and the two modes agree;
//  - no disequality half and no branch-and-bound bound is left in the
//    simplex solver, and exactly the stacked rows are in it after a move.
// QN_CW_SEEDS (count) and QN_CW_FIRST_SEED choose the seeds.
#include <cstdlib>
#include <random>

#include "../support/env.h"
#include "cw_test_support.h"
#include "simplex/cw_internal.h"
#include "simplex/cw_solver.h"
#include "util/num.h"

namespace {

struct Scenario {
    const char *name;
    int nvars;
    int integer_vars;  // x1 .. x_k are integer
    bool int_handler;  // integer handler on (every variable integer, boxed)
    bool fast_ne;
    bool diseq_int;
    int nodes, depth;  // limits of the integer handler (0: defaults)
    int steps;
    bool diseq_heavy = false;  // boxed variables and up to 6 disequalities of small forms
};

constexpr int BOX = 3;

class Run {
public:
    Run(unsigned seed, const Scenario &sc) : rng_(seed), sc_(sc) {
        store_ = msx_create();
        for (int v = 1; v <= sc.integer_vars; ++v) msx_mark_integer(store_, v);
        for (int m = 0; m < 2; ++m) {
            cw_[m] = cw_create(store_);
            cw_set_random_access(cw_[m], m);
            cw_set_fast_ne(cw_[m], sc.fast_ne);
            cw_set_diseq_int(cw_[m], sc.diseq_int);
            if (sc.int_handler) cw_set_integer_handler(cw_[m], 1, sc.nodes, sc.depth);
        }
        if (sc.int_handler || sc.diseq_heavy) {
            // Every variable boxed at the bottom of the stack, never popped.
            for (int v = 1; v <= sc.nvars; ++v) {
                std::string x = "x" + std::to_string(v);
                box_lo_.push_back(add_row(store_, x + " >= -" + std::to_string(BOX)));
                box_hi_.push_back(add_row(store_, x + " <= " + std::to_string(BOX)));
                Push(box_lo_.back());
                Push(box_hi_.back());
            }
            floor_ = stack_.size();
        }
    }
    ~Run() {
        cw_destroy(cw_[0]);
        cw_destroy(cw_[1]);
        msx_destroy(store_);
    }

    void Go() {
        for (int step = 0; step < sc_.steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + ", stack " + StackText());
            int op = Pick(10);
            if (stack_.size() <= floor_ || (op < 5 && stack_.size() < floor_ + 10))
                Push(RandomRow());
            else if (op < 7)
                Pop();
            else if (op < 8)
                Early();
            else
                Complete();
            if (::testing::Test::HasFailure()) return;
        }
        Complete();
    }

    long answers[3] = {0, 0, 0};

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    long Range(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng_); }

    std::string StackText() const {
        std::string s;
        for (int r : stack_) s += msx_sprint_constraint(store_, r) + "; ";
        return s;
    }

    mpq_class Coefficient() {
        int k = Pick(12);
        if (k == 0) return mpq_class(Range(-5, 5), 2);
        if (k == 1) return mpq_class(Range(-5, 5), 3);
        return mpq_class(Range(-3, 3));
    }

    int RandomRow() {
        if (!pool_.empty() && Pick(4) == 0) return pool_[static_cast<std::size_t>(Pick(static_cast<int>(pool_.size())))];
        if (!sc_.int_handler && !sc_.diseq_heavy && !stack_.empty() && Pick(4) == 0) return ThinCompanion();
        if (sc_.diseq_heavy && Pick(2) == 0) return SmallDisequality();
        LinForm f;
        int nterms = 0;
        for (int v = 1; v <= sc_.nvars; ++v) {
            if (Pick(2) == 0) continue;
            mpq_class a = Coefficient();
            a.canonicalize();
            if (sgn(a) == 0) continue;
            f.a[v] = a;
            ++nterms;
        }
        f.c = Pick(6) == 0 ? mpq_class(Range(-9, 9), 4) : mpq_class(Range(-4, 4));
        f.c.canonicalize();
        int diseqs = 0;
        for (int r : stack_) diseqs += msx_relation(store_, r) == MS_NE;
        int rel;
        int k = Pick(nterms == 0 ? 20 : 10);
        if (k < 3) rel = MS_LE;
        else if (k < 5) rel = MS_LT;
        else if (k < 6) rel = MS_EQ;
        else if (k < 8) rel = diseqs < 4 ? MS_NE : MS_GE;
        else if (k < 9) rel = MS_GT;
        else rel = MS_GE;
        // Now and then a strict row of a thin region.
        if (!sc_.int_handler && (rel == MS_LT || rel == MS_GT) && Pick(4) == 0) f.c = mpq_class(Range(-3, 3), 1000000);
        Polynomial *p = poly_of(f);
        Polynomial *z = poly_new();
        int r = msx_add(store_, p, rel, z);
        poly_free(p);
        poly_free(z);
        if (sc_.int_handler && !msx_is_integer(store_, r)) ADD_FAILURE() << "row not all-integer";
        pool_.push_back(r);
        return r;
    }

    // A row close to a stacked one: for q REL 0 on the stack, -q - t REL' 0
    // with a tiny t, so that the two leave a thin region, or none.
    int ThinCompanion() {
        int base = stack_[static_cast<std::size_t>(Pick(static_cast<int>(stack_.size())))];
        Polynomial *q = poly_new();
        Polynomial *t = poly_new();
        Polynomial *z = poly_new();
        msx_copy_polynomial(q, store_, base);
        poly_negate(q, q);
        poly_set_rational(t, mpq_class(Range(-2, 2), 10000000));
        poly_sub(q, q, t);
        static const int rels[] = {MS_LT, MS_LE, MS_NE, MS_LT};
        int r = msx_add(store_, q, rels[Pick(4)], z);
        poly_free(q);
        poly_free(t);
        poly_free(z);
        pool_.push_back(r);
        return r;
    }

    // a x_i (+- x_j) + k != 0 with small numbers, while fewer than six
    // disequalities are stacked: many of them cut a small box into few
    // points, which a search over halves must find.
    int SmallDisequality() {
        int diseqs = 0;
        for (int r : stack_) diseqs += msx_relation(store_, r) == MS_NE;
        if (diseqs >= 6) return box_lo_[0];
        int i = 1 + Pick(sc_.nvars);
        std::string t = std::to_string(1 + Pick(2)) + "x" + std::to_string(i);
        int j = 1 + Pick(sc_.nvars);
        if (j != i && Pick(2) == 0) t += (Pick(2) ? " + x" : " - x") + std::to_string(j);
        int r = add_row(store_, t + " != " + std::to_string(Range(-3, 3)));
        pool_.push_back(r);
        return r;
    }

    void Push(int r) {
        stack_.push_back(r);
        for (CwSolver *c : cw_) cw_push(c, r);
    }

    void Pop() {
        int most = static_cast<int>(stack_.size() - floor_);
        int n = Pick(3) == 0 ? 1 + Pick(most) : 1;
        stack_.resize(stack_.size() - static_cast<std::size_t>(n));
        if (n == 1 && Pick(2) == 0) {
            for (CwSolver *c : cw_) cw_pop(c);
        } else if (Pick(2) == 0) {
            for (CwSolver *c : cw_) cw_pop_n(c, n);
        } else {
            for (CwSolver *c : cw_)
                for (int i = 0; i < n; ++i) cw_pop(c);
        }
    }

    std::size_t N() const { return static_cast<std::size_t>(sc_.nvars); }

    // Rows other than disequalities, under the sub-solver's reading.
    bool RelaxationFeasible() const {
        std::vector<int> rows;
        for (int r : stack_)
            if (msx_relation(store_, r) != MS_NE) rows.push_back(r);
        return ref_rows_feasible(store_, rows, N());
    }

    bool IntegerFeasible(const std::vector<int> &rows) const {
        std::vector<mpq_class> point(N() + 1, mpq_class(0));
        std::vector<int> at(N() + 1, -BOX);
        for (;;) {
            for (std::size_t v = 1; v <= N(); ++v) point[v] = at[v];
            bool all = true;
            for (int r : rows) all = all && row_holds_at(store_, r, point);
            if (all) return true;
            std::size_t v = 1;
            while (v <= N() && at[v] == BOX) at[v++] = -BOX;
            if (v > N()) return false;
            ++at[v];
        }
    }

    // Every row in force is in the simplex solver, and nothing else.
    void CheckSolverContents(CwSolver *c, const char *mode) {
        for (std::size_t r = 1; r < c->constraints.size(); ++r) {
            const auto &rw = c->constraints[r];
            if (!rw || !rw->made) continue;
            bool stacked = rw->on_stack > 0 && rw->relation != MS_NE;
            EXPECT_EQ(rw->constraint->IsAdded(), stacked) << mode << ": c" << r;
            if (rw->lower_half) {
                EXPECT_FALSE(rw->lower_half->IsAdded()) << mode << ": half of c" << r;
            }
        }
    }

    void Early() {
        bool ref = RelaxationFeasible();
        for (int m = 0; m < 2; ++m) {
            int a = cw_is_maybe_satisfiable(cw_[m]);
            EXPECT_EQ(a, ref ? 1 : 0) << (m ? "random access" : "sequential");
            if (a == 0) CheckConflict(cw_[m], m);
            if (a == 1) CheckSolverContents(cw_[m], m ? "random access" : "sequential");
        }
    }

    void CheckConflict(CwSolver *c, int m) {
        std::vector<int> buf(stack_.size() + 1, -1);
        int n = cw_conflict_set(c, buf.data(), static_cast<int>(buf.size()));
        std::vector<int> rows(buf.begin(), buf.begin() + n);
        if (rows.empty()) rows = stack_;
        for (int r : rows) {
            bool on = false;
            for (int s : stack_) on = on || s == r;
            EXPECT_TRUE(on) << "conflict row c" << r << " is not stacked";
        }
        if (!ref_rows_feasible(store_, rows, N())) return;
        // Feasible over the rationals: only integrality can make it fail.
        ASSERT_TRUE(sc_.int_handler) << (m ? "random access" : "sequential") << ": conflict set is satisfiable";
        for (int r : rows) {
            for (int v = 1; v <= sc_.nvars; ++v) {
                if (v > msx_row_length(store_, r) || msx_coefficient_is_zero(store_, r, v)) continue;
                bool lo = false, hi = false;
                for (int q : rows) {
                    lo = lo || q == box_lo_[static_cast<std::size_t>(v - 1)];
                    hi = hi || q == box_hi_[static_cast<std::size_t>(v - 1)];
                }
                ASSERT_TRUE(lo && hi) << "conflict set leaves x" << v << " unbounded";
            }
        }
        EXPECT_FALSE(IntegerFeasible(rows)) << (m ? "random access" : "sequential")
                                            << ": conflict set has an integral solution";
    }

    void Complete() {
        bool ref = ref_rows_feasible(store_, stack_, N());
        bool int_diseqs = false;
        for (int r : stack_)
            int_diseqs = int_diseqs || (msx_relation(store_, r) == MS_NE && msx_is_integer(store_, r));
        // Where the answer is exactly the reference's. A disequality over
        // integers is read p <= -1 or p >= 1 in conflicts but may also hold
        // at a fractional point of an answer 1, so it is exact only where it
        // has no say.
        bool exact = !sc_.int_handler && !int_diseqs;
        int a[2];
        for (int m = 0; m < 2; ++m) {
            CwSolver *c = cw_[m];
            const char *mode = m ? "random access" : "sequential";
            a[m] = cw_is_satisfiable(c);
            ASSERT_TRUE(a[m] >= 0 && a[m] <= 2);
            ++answers[a[m]];
            if (a[m] == 2) {
                EXPECT_TRUE(sc_.int_handler) << mode;
                for (int r : stack_) {
                    if (msx_relation(store_, r) == MS_NE) continue;
                    EXPECT_TRUE(row_holds_at(store_, r, c->saved_point)) << mode << ": relaxed c" << r << " fails";
                }
            }
            if (a[m] == 1) {
                for (int r : stack_) EXPECT_TRUE(row_holds_at(store_, r, c->saved_point)) << mode << ": c" << r << " fails";
                if (sc_.int_handler) {
                    for (std::size_t v = 1; v < c->saved_point.size(); ++v)
                        EXPECT_EQ(c->saved_point[v].get_den(), 1) << mode << ": x" << v << " not integral";
                }
                for (std::size_t v = 1; v < c->saved_point.size(); ++v)
                    EXPECT_EQ(cw_value(c, static_cast<int>(v)), qn_mpq_to_double(c->saved_point[v].get_mpq_t()));
            }
            if (a[m] == 0) CheckConflict(c, m);
            if (exact) {
                EXPECT_EQ(a[m], ref ? 1 : 0) << mode;
            }
            if (a[m] != 0) CheckSolverContents(c, mode);
        }
        if (a[0] != 2 && a[1] != 2 && (exact || sc_.int_handler)) {
            EXPECT_EQ(a[0], a[1]) << "the two modes disagree";
        }
    }

    std::mt19937 rng_;
    Scenario sc_;
    ConstraintStorage *store_;
    CwSolver *cw_[2];
    std::vector<int> stack_;
    std::vector<int> pool_;
    std::vector<int> box_lo_, box_hi_;
    std::size_t floor_ = 0;
};

void run_seeds(const Scenario &sc, long default_count) {
    long first = env_long("QN_CW_FIRST_SEED", 1);
    long count = env_long("QN_CW_SEEDS", default_count);
    long answers[3] = {0, 0, 0};
    {
        // The fast method prints its result line whatever the trace level.
        MsgCapture quiet;
        for (long seed = first; seed < first + count; ++seed) {
            SCOPED_TRACE(std::string(sc.name) + " seed " + std::to_string(seed));
            Run run(static_cast<unsigned>(seed), sc);
            run.Go();
            for (int i = 0; i < 3; ++i) answers[i] += run.answers[i];
            if (::testing::Test::HasFailure()) break;
        }
    }
    if (::testing::Test::HasFailure()) return;
    // The runs reach both verdicts.
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

TEST(CwProperty, RealRows) { run_seeds({"real", 3, 0, false, false, false, 0, 0, 40}, 150); }

TEST(CwProperty, IntegerRowsRelaxed) { run_seeds({"integer", 3, 3, false, false, false, 0, 0, 40}, 150); }

TEST(CwProperty, MixedRows) { run_seeds({"mixed", 3, 1, false, false, false, 0, 0, 40}, 150); }

TEST(CwProperty, FastDisequalities) { run_seeds({"fast", 3, 1, false, true, false, 0, 0, 40}, 150); }

TEST(CwProperty, DisequalitiesOverTheReals) { run_seeds({"diseq_int", 2, 2, false, false, true, 0, 0, 40}, 100); }

TEST(CwProperty, ManyIntegerDisequalities) {
    Scenario sc{"many integer !=", 2, 2, false, false, false, 0, 0, 40};
    sc.diseq_heavy = true;
    run_seeds(sc, 160);
}

TEST(CwProperty, ManyRealDisequalities) {
    Scenario sc{"many real !=", 2, 0, false, false, false, 0, 0, 40};
    sc.diseq_heavy = true;
    run_seeds(sc, 80);
}

TEST(CwProperty, IntegerHandlerManyDisequalities) {
    Scenario sc{"ih many !=", 2, 2, true, false, false, 100, 10, 40};
    sc.diseq_heavy = true;
    run_seeds(sc, 80);
}

TEST(CwProperty, IntegerHandlerDefaultLimits) { run_seeds({"ih", 2, 2, true, false, false, 0, 0, 40}, 100); }

TEST(CwProperty, IntegerHandlerWideLimits) { run_seeds({"ih wide", 3, 3, true, false, false, 1000, 30, 40}, 80); }

TEST(CwProperty, IntegerHandlerWithDisequalitiesOverTheReals) {
    run_seeds({"ih diseq_int", 2, 2, true, false, true, 100, 10, 40}, 80);
}

}  // namespace
