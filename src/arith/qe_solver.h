// SolverCls: a conjunction of polynomial constraints over the reals whose
// existential closure is decided by quantifier elimination.
//
// The object keeps the constraints (each p REL 0 with p an integral
// polynomial in x1 .. xr) with backtrackable levels. A check writes one
// script for the qepcad program (the variables x1 .. xr, no free variables,
// the prenex formula (Ex1)...(Exr)[conjunction], then the commands that
// produce the quantifier-free answer and a witness cell), runs the program
// once (qe_program.h) and keeps the witness cell's coordinates of a true
// answer, as doubles and, where the program printed them as rationals,
// exactly, until the next check. A check with no constraints is true
// at the origin and runs nothing. The script holds only the generated names
// x1 .. xr and integers; names set by set_variable_name are used for printing
// only.
#pragma once

#include <gmpxx.h>
#include <optional>
#include <string>
#include <vector>

#include "qe_poly.h"

// Comparison codes, shared with the relation codes of the constraint rows.
typedef int solvercmp;
constexpr solvercmp SOLVERCMP_LT = 1;
constexpr solvercmp SOLVERCMP_EQ = 2;
constexpr solvercmp SOLVERCMP_LE = 3;
constexpr solvercmp SOLVERCMP_GT = 4;
constexpr solvercmp SOLVERCMP_NE = 5;
constexpr solvercmp SOLVERCMP_GE = 6;

class SolverCls {
public:
    // Process-wide start and stop of the quantifier-elimination kit. The
    // program is started afresh for every check, so there is nothing to
    // start or stop; the pair marks the span in which objects may be used.
    static void initialize();
    static void finalize();

    SolverCls();  // one variable, x1, and no constraints

    int number_of_variables() const { return r_; }
    int constraint_count() const { return static_cast<int>(constraints_.size()); }

    // Raises the variable count to m (nothing when m <= r); the new
    // variables are named "x<k>". A negative m is an internal error.
    void set_number_of_variables(int m);
    // Renames x_i for printing (1 <= i <= r; other i are ignored).
    void set_variable_name(int i, const std::string &name);

    // Stores lhs - rhs op 0 (op in 1..6, which the caller checks), raising
    // the variable count to cover it; returns the number of constraints.
    int add_constraint(solvercmp op, const QePoly &lhs, const QePoly &rhs);
    // Removes up to n constraints from the end.
    void pop_constraints(int n);
    // Marks the constraint count; returns the number of marks.
    int push_level();
    // Removes the last mark and the constraints added after it. Internal
    // error when there is no mark.
    void pop_level();
    // Drops the marks above L, then pop_level: back to the state before the
    // push_level that returned L. Internal error for an L that is not held.
    void backtrack(int L);

    // Whether some point of R^r satisfies every stored constraint. A true
    // answer keeps a witness for get_variable_value; a false one drops it.
    bool is_satisfiable();
    // The value of x_i at the witness of the last true check (0.0 for the
    // coordinates the witness cell does not fix). Internal error without a
    // witness or for i outside 1..r.
    double get_variable_value(int i) const;
    // The same value exactly: true with it in out, false when the program
    // showed x_i only as a decimal approximation (an algebraic number). The
    // same internal errors.
    bool get_variable_value_exact(int i, mpq_class &out) const;
    bool has_solution() const { return has_solution_; }

    // The script a check would send to the program for the stored
    // constraints.
    std::string script() const;

    // Each constraint with the variables' names, " < 0" ... " >= 0" and a
    // newline, on the output stream.
    void print_constraints() const;
    // Per variable its name, " = " and its value, one per line.
    void print_model() const;

private:
    int r_;                               // number of variables, at least 1
    std::vector<std::string> names_;      // names_[i] names x_i; names_[0] unused
    std::vector<QePoly> constraints_;     // lhs - rhs of each constraint, in order
    std::vector<solvercmp> relations_;    // relations_[k] belongs to constraints_[k]
    std::vector<int> level_marks_;        // constraint counts at each push_level
    bool has_solution_;                   // the last check was true
    std::vector<double> solution_;        // its witness x1, x2, ... (may be shorter than r)
    std::vector<std::optional<mpq_class>> exact_solution_;  // the same, exactly where shown so
};
