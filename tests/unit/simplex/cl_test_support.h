// Helpers of the simplex tests: text of printed objects, a solver subclass
// that opens the engine operations, a tableau consistency check and an exact
// feasibility reference by Fourier-Motzkin elimination.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "simplex/cassowary.h"

template <class T>
std::string printed(const T &x) {
    std::ostringstream os;
    os << x;
    return os.str();
}

inline mpq_class Q(long n, long d = 1) {
    mpq_class q(n, d);
    q.canonicalize();
    return q;
}

// Opens the engine operations of the solver to the tests.
class TestSolver : public ClSimplexSolver {
public:
    using ClSimplexSolver::BuildExplanation;
    using ClSimplexSolver::DualSimplex;
    using ClSimplexSolver::MakeRowExpression;
    using ClSimplexSolver::Optimize;
    using ClSimplexSolver::PickSubject;
    using ClSimplexSolver::Pivot;
    using ClSimplexSolver::UpdateExternalValues;
    ClVarSet &MutableInfeasibleRows() { return infeasibleRows; }
};

// Checks the tableau invariants and feasibility; returns "" when they hold,
// else a description of the first violation.
inline std::string tableau_violation(const ClSimplexSolver &s) {
    std::ostringstream why;
    for (const auto &row : s.Rows()) {
        ClVariable b = row.first;
        if (s.RowExpression(b) != row.second) why << "lookup of the row of " << b << " disagrees with the map; ";
        for (const auto &t : row.second->Terms()) {
            if (s.IsBasicVar(t.var)) why << "basic " << t.var << " is a term of " << b << "; ";
            auto col = s.Columns().find(t.var);
            if (col == s.Columns().end() || !col->second.contains(b))
                why << b << " missing from column of " << t.var << "; ";
            if (sgn(t.coeff) == 0 && b != s.ObjectiveVar()) why << "zero term in row of " << b << "; ";
            if (t.var->IsExternal() && !s.ExternalParametricVars().contains(t.var))
                why << t.var << " not recorded parametric; ";
        }
        if (b->IsSignRestricted() && sgn(row.second->Constant()) < 0) why << "row of " << b << " infeasible; ";
        if (b->IsExternal() && !s.ExternalBasicVars().contains(b)) why << b << " not recorded basic; ";
    }
    for (const auto &col : s.Columns()) {
        if (col.second.empty()) why << "empty column of " << col.first << "; ";
        if (s.ColumnOf(col.first) != &col.second)
            why << "lookup of the column of " << col.first << " disagrees with the map; ";
        for (ClVariable b : col.second) {
            const ClLinearExpression *r = s.RowExpression(b);
            if (r == nullptr || r->FindTerm(col.first) == nullptr)
                why << "stale column entry " << b << " for " << col.first << "; ";
        }
    }
    for (ClVariable v : s.ExternalBasicVars())
        if (!s.IsBasicVar(v)) why << v << " recorded basic without a row; ";
    for (ClVariable v : s.ExternalParametricVars())
        if (s.IsBasicVar(v) || !s.HasColumn(v)) why << v << " recorded parametric wrongly; ";
    return why.str();
}

// Checks that every external variable holds its published value: the
// constant of its row when basic, 0 when parametric; "" when they do.
inline std::string published_value_violation(const ClSimplexSolver &s) {
    std::ostringstream why;
    for (ClVariable v : s.ExternalBasicVars())
        if (v->Value() != s.RowExpression(v)->Constant())
            why << v << " holds " << v->Value() << ", its row " << s.RowExpression(v)->Constant() << "; ";
    for (ClVariable v : s.ExternalParametricVars())
        if (sgn(v->Value()) != 0) why << "parametric " << v << " is not 0; ";
    return why.str();
}

// A linear form sum a_i x_i + c over numbered variables, with its relation.
struct RefConstraint {
    std::vector<mpq_class> a;
    mpq_class c;
    bool equation;  // = 0, else >= 0
};

// Exact feasibility over the rationals: equations are solved out by
// substitution, then the inequalities are projected variable by variable
// (Fourier-Motzkin) until only constants remain.
inline bool reference_feasible(std::vector<RefConstraint> cs, std::size_t nvars) {
    std::vector<RefConstraint> ineqs;
    std::vector<RefConstraint> eqs;
    for (auto &c : cs) (c.equation ? eqs : ineqs).push_back(c);
    while (!eqs.empty()) {
        RefConstraint e = eqs.back();
        eqs.pop_back();
        std::size_t j = 0;
        while (j < nvars && sgn(e.a[j]) == 0) ++j;
        if (j == nvars) {
            if (sgn(e.c) != 0) return false;
            continue;
        }
        auto substitute = [&](RefConstraint &f) {
            if (sgn(f.a[j]) == 0) return;
            mpq_class m = f.a[j] / e.a[j];
            for (std::size_t i = 0; i < nvars; ++i) f.a[i] -= m * e.a[i];
            f.c -= m * e.c;
        };
        for (auto &f : eqs) substitute(f);
        for (auto &f : ineqs) substitute(f);
    }
    // Each projection step keeps every inequality once, scaled so that its
    // first non-zero coefficient is 1 or -1; constant ones are decided at
    // once. This keeps the projections of these small systems small.
    auto normalise_into = [nvars](RefConstraint f, std::map<std::string, RefConstraint> &out) -> bool {
        std::size_t k = 0;
        while (k < nvars && sgn(f.a[k]) == 0) ++k;
        if (k == nvars) return sgn(f.c) >= 0;
        mpq_class scale = abs(f.a[k]);
        std::string key;
        for (std::size_t i = 0; i < nvars; ++i) {
            f.a[i] /= scale;
            key += f.a[i].get_str() + ",";
        }
        f.c /= scale;
        key += f.c.get_str();
        out.emplace(key, f);
        return true;
    };
    std::map<std::string, RefConstraint> current;
    for (auto &f : ineqs)
        if (!normalise_into(f, current)) return false;
    for (std::size_t j = 0; j < nvars; ++j) {
        std::vector<RefConstraint> pos, neg;
        std::map<std::string, RefConstraint> next;
        for (auto &kv : current) {
            int s = sgn(kv.second.a[j]);
            if (s > 0)
                pos.push_back(kv.second);
            else if (s < 0)
                neg.push_back(kv.second);
            else
                next.emplace(kv.first, kv.second);
        }
        for (auto &p : pos) {
            for (auto &n : neg) {
                RefConstraint r;
                r.equation = false;
                mpq_class fp = -n.a[j], fn = p.a[j];
                r.a.resize(nvars);
                for (std::size_t i = 0; i < nvars; ++i) r.a[i] = fp * p.a[i] + fn * n.a[i];
                r.c = fp * p.c + fn * n.c;
                if (!normalise_into(r, next)) return false;
            }
        }
        current.swap(next);
    }
    return true;
}

// The reference form of a constraint over the given variables.
inline RefConstraint reference_of(const ClConstraint &c, const std::vector<ClVariable> &vars) {
    RefConstraint r;
    ClLinearExpression e = c.Expression();
    r.a.assign(vars.size(), mpq_class(0));
    for (const auto &t : e.Terms()) {
        for (std::size_t i = 0; i < vars.size(); ++i)
            if (vars[i] == t.var) r.a[i] = t.coeff;
    }
    r.c = e.Constant();
    r.equation = !c.IsInequality();
    return r;
}
