// Exact feasibility of a small system with strict forms, for the check of
// conflicts that involve rows shifted by epsilon.
//
// The forms f_i(x) + c_i (= 0, >= 0 or > 0) are homogenised with two new
// variables l and t: f_i(y) + c_i l (= 0 or >= 0), and f_i(y) + c_i l - t >= 0
// for the strict ones, with l >= 1 and t >= 1. A solution (y, l, t) gives the
// point y / l, where every strict form is at least t / l > 0. Conversely, at
// a point x where the strict forms are at least m > 0, (s x, s, s m) with s
// = max(1, 1/m) is a solution. So the homogenised system, which has no
// strict form, is feasible exactly when the forms have a common solution.
#include <memory>
#include <unordered_map>

#include "simplex/cw_internal.h"
#include "util/msg.h"

bool cw_exact_feasible(const std::vector<CwExactForm> &forms, mpq_class &slack) {
    std::unordered_map<long, ClVariable> copies;  // by serial number of the original
    std::vector<ClVariable> made;
    std::vector<std::unique_ptr<ClConstraint>> cs;
    ClVariable l("l", mpq_class(1));
    ClVariable t("t", mpq_class(1));
    made.push_back(l);
    made.push_back(t);
    cs.push_back(std::make_unique<ClLinearInequality>(l, OpGreaterOrEqual, ClLinearExpression(mpq_class(1))));
    cs.push_back(std::make_unique<ClLinearInequality>(t, OpGreaterOrEqual, ClLinearExpression(mpq_class(1))));
    for (const CwExactForm &f : forms) {
        ClLinearExpression h(mpq_class(0));
        for (const auto &term : f.expression.Terms()) {
            auto it = copies.find(term.var.Serial());
            if (it == copies.end()) {
                ClVariable y(term.var->Name(), mpq_class(0));
                made.push_back(y);
                it = copies.emplace(term.var.Serial(), y).first;
            }
            h.AddVariable(it->second, term.coeff);
        }
        if (sgn(f.expression.Constant()) != 0) h.AddVariable(l, f.expression.Constant());
        if (f.strict) h.AddVariable(t, mpq_class(-1));
        if (f.equation)
            cs.push_back(std::make_unique<ClLinearEquation>(h));
        else
            cs.push_back(std::make_unique<ClLinearInequality>(h));
    }

    bool feasible = true;
    {
        ClSimplexSolver s;  // destroyed before the constraints and variables it refers to
        try {
            for (auto &c : cs) s.AddConstraint(c.get());
            slack = t->Value() / l->Value();
        } catch (const ExCLRequiredFailure &) {
            feasible = false;
        } catch (const ExCLError &ex) {
            msg_internal("simplex/cw_exact.cpp", __LINE__, "exact check of a conflict: %s", ex.Description().c_str());
        }
    }
    cs.clear();
    for (ClVariable v : made) v.Delete();
    return feasible;
}
