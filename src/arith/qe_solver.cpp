// SolverCls: constraint bookkeeping, the script of a check and the witness.
#include "qe_solver.h"

#include <cstdio>

#include "qe_program.h"
#include "util/msg.h"

namespace {

const char *const kModule = "arith/qe_solver.cpp";

// The relation as the program reads it.
const char *program_relation(solvercmp op) {
    switch (op) {
    case SOLVERCMP_LT: return "<";
    case SOLVERCMP_EQ: return "=";
    case SOLVERCMP_LE: return "<=";
    case SOLVERCMP_GT: return ">";
    case SOLVERCMP_NE: return "/=";
    case SOLVERCMP_GE: return ">=";
    default: msg_internal(kModule, __LINE__, "Invalid comparison operator %d", op);
    }
}

// Commands after the formula: more precise decimals for the witness, then
// through the phases to the one before the solution, where the witness list
// is shown, then the solution itself. The witness command is refused
// harmlessly in the earlier phases, so the script does not depend on how
// many phases a problem passes through; the closing quit ends the session
// if the program should stop short of a solution.
const char kCommands[] =
    "approx-precision 40\n"
    "go\nd-witness-list\n"
    "go\nd-witness-list\n"
    "go\nd-witness-list\n"
    "go\nd-witness-list\n"
    "go\n"
    "quit\n";

}  // namespace

void SolverCls::initialize() {}

void SolverCls::finalize() {}

SolverCls::SolverCls() : r_(1), names_{"", "x1"}, has_solution_(false) {}

void SolverCls::set_number_of_variables(int m) {
    if (m < 0) msg_internal(kModule, __LINE__, "new_r >= 0 fails for %d", m);
    if (m <= r_) return;
    names_.resize(static_cast<std::size_t>(m) + 1);
    for (int k = r_ + 1; k <= m; ++k) names_[static_cast<std::size_t>(k)] = "x" + std::to_string(k);
    r_ = m;
}

void SolverCls::set_variable_name(int i, const std::string &name) {
    if (i >= 1 && i <= r_) names_[static_cast<std::size_t>(i)] = name;
}

int SolverCls::add_constraint(solvercmp op, const QePoly &lhs, const QePoly &rhs) {
    QePoly d = qe_poly_difference(lhs, rhs);
    set_number_of_variables(qe_poly_highest_variable(d));
    constraints_.push_back(std::move(d));
    relations_.push_back(op);
    return constraint_count();
}

void SolverCls::pop_constraints(int n) {
    while (n-- > 0 && !constraints_.empty()) {
        constraints_.pop_back();
        relations_.pop_back();
    }
}

int SolverCls::push_level() {
    level_marks_.push_back(constraint_count());
    return static_cast<int>(level_marks_.size());
}

void SolverCls::pop_level() {
    if (level_marks_.empty()) msg_internal(kModule, __LINE__, "no level to pop");
    int mark = level_marks_.back();
    level_marks_.pop_back();
    pop_constraints(constraint_count() - mark);
}

void SolverCls::backtrack(int L) {
    if (L < 1 || L > static_cast<int>(level_marks_.size()))
        msg_internal(kModule, __LINE__, "backtrack to level %d of %zu", L, level_marks_.size());
    level_marks_.resize(static_cast<std::size_t>(L));
    pop_level();
}

std::string SolverCls::script() const {
    std::string s = "[quennar]\n(";
    for (int k = 1; k <= r_; ++k) {
        if (k > 1) s += ',';
        s += "x" + std::to_string(k);
    }
    s += ")\n0\n";
    for (int k = 1; k <= r_; ++k) s += "(Ex" + std::to_string(k) + ")";
    s += "[";
    // Last constraint first, one atom per line.
    for (std::size_t k = constraints_.size(); k-- > 0;) {
        if (k + 1 != constraints_.size()) s += "\n/\\ ";
        s += qe_poly_write(constraints_[k]);
        s += ' ';
        s += program_relation(relations_[k]);
        s += " 0";
    }
    s += "].\n";
    s += kCommands;
    return s;
}

bool SolverCls::is_satisfiable() {
    has_solution_ = false;
    solution_.clear();
    exact_solution_.clear();
    if (constraints_.empty()) {
        has_solution_ = true;  // every point, the origin among them
        return true;
    }
    QeAnswer answer = qe_run_script(script());
    if (answer.truth) {
        has_solution_ = true;
        solution_ = answer.witness;
        exact_solution_ = answer.exact_witness;
    }
    return answer.truth;
}

double SolverCls::get_variable_value(int i) const {
    if (!has_solution_) msg_internal(kModule, __LINE__, "no solution to read x%d from", i);
    if (i <= 0 || i > r_) msg_internal(kModule, __LINE__, "variable x%d outside x1..x%d", i, r_);
    std::size_t k = static_cast<std::size_t>(i) - 1;
    return k < solution_.size() ? solution_[k] : 0.0;
}

bool SolverCls::get_variable_value_exact(int i, mpq_class &out) const {
    if (!has_solution_) msg_internal(kModule, __LINE__, "no solution to read x%d from", i);
    if (i <= 0 || i > r_) msg_internal(kModule, __LINE__, "variable x%d outside x1..x%d", i, r_);
    std::size_t k = static_cast<std::size_t>(i) - 1;
    out = 0;
    if (k >= exact_solution_.size()) return true;
    if (!exact_solution_[k]) return false;
    out = *exact_solution_[k];
    return true;
}

void SolverCls::print_constraints() const {
    static const char *const texts[] = {"", " < 0", " = 0", " <= 0", " > 0", " != 0", " >= 0"};
    for (std::size_t k = 0; k < constraints_.size(); ++k) {
        solvercmp op = relations_[k];
        if (op < 1 || op > 6) msg_internal(kModule, __LINE__, "Invalid relational operator %d", op);
        std::fprintf(msg_out, "%s%s\n", qe_poly_write(constraints_[k], names_).c_str(), texts[op]);
    }
}

void SolverCls::print_model() const {
    for (int i = 1; i <= r_; ++i)
        std::fprintf(msg_out, "%s = %g\n", names_[static_cast<std::size_t>(i)].c_str(), get_variable_value(i));
}
