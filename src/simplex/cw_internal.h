// The simplex sub-solver's object: rows, stack, lazy moving, disequalities,
// the integer handler with its branch and bound, and the exact check of
// conflicts that involve shifted strict rows. The math solver reaches it
// only through the cw_ functions of cw_solver.h; tests use this header to
// look inside.
#pragma once

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "arith_core/constraint_store.h"
#include "simplex/cassowary.h"

// CPU-time stopwatch over the processor clock.
struct CwTimer {
    std::clock_t start_ticks = 0;
    std::clock_t accumulated = 0;
    bool running = false;

    void start();
    void stop();
    // Stopped, nothing accumulated (also the state of a new timer).
    void reset();
    bool is_running() const { return running; }
    // Accumulated seconds, including the current run while running.
    double seconds() const;
    static double resolution() { return 0.000001; }
};

// One store row as the sub-solver knows it. Made when the row is first
// pushed; translated into constraints when first needed, once for the life
// of the sub-solver.
struct CwRow {
    int relation = 0;      // MsRelation code, 1..6
    bool integer = false;  // every variable of the row is integer

    bool made = false;  // translated: the fields below are set
    // p = sum of coefficient * x_var + constant, ascending var. A row over
    // integer variables is multiplied by the least positive number that
    // makes every coefficient and the constant integral, so that p takes
    // integral values at integral points and a shift of 1 is exact.
    std::vector<std::pair<int, mpq_class>> terms;
    mpq_class constant;
    // The shift of the row's strict forms ("<", ">" and the halves of
    // "!="), 0 for the others.
    mpq_class shift;
    // Shifted by epsilon on a row that is not all-integer: the shifted form
    // is stronger than the row, so a conflict involving it is checked again
    // with the form read strictly (see require_exact).
    bool inexact = false;
    // Key r: the row's constraint; for "!=" the half p - s >= 0.
    std::unique_ptr<ClLinearConstraint> constraint;
    // Key -r: the half p + s <= 0 of a disequality row; null otherwise.
    std::unique_ptr<ClLinearConstraint> lower_half;

    int on_stack = 0;   // copies of the row on the stack
    int in_solver = 0;  // sequential moving: copies inside the moved prefix
};

// Thrown after the shift of strict rows has been lowered (and the simplex
// solver restarted) because a conflict depended on its size; the check that
// saw the conflict starts again.
struct CwRedo {};

// A form of the exact check: expression = 0 (equation) or expression >= 0,
// or expression > 0 when strict.
struct CwExactForm {
    ClLinearExpression expression;
    bool equation = false;
    bool strict = false;
};

// Whether the forms have a common solution over the rationals, decided by a
// fresh simplex solver on the homogenised system (every constant times a new
// variable l >= 1, every strict form less a new variable t >= 1). On true,
// slack is t / l at the solution found: every strict form holds with at
// least that margin at one common point.
bool cw_exact_feasible(const std::vector<CwExactForm> &forms, mpq_class &slack);

class CwSolver {
public:
    explicit CwSolver(ConstraintStorage *store);
    ~CwSolver();
    CwSolver(const CwSolver &) = delete;
    CwSolver &operator=(const CwSolver &) = delete;

    // ---- rows, variables and constraints
    // x_i, creating x_1 .. x_i as needed (i >= 1).
    ClVariable get_variable(int i);
    // The constraint of a key (see cw_translate); translates the row when
    // needed.
    ClConstraint *get_constraint(int key);
    // The record of a row on or once on the stack, translated.
    CwRow &row(int r);
    // The variable numbers of a constraint's terms.
    std::set<int> constraint_variables(const ClConstraint *c) const;

    // ---- stack
    void push(int r);
    void pop_one();
    void pop(int n);
    void pop_to(int r);
    // Adds the pending rows to the simplex solver: 1 when all were added, 0
    // on a conflict (the conflict set is then filled).
    int move_into_solver();
    // Deletes the simplex solver and starts a new one; every row on the
    // stack is pending again.
    void restart_solver();

    // ---- checks
    int is_satisfiable();
    int is_maybe_satisfiable();
    void save_values();
    // Integer variables of the saved point that occur in no stacked row get
    // an integral value (their floor).
    void settle_free_integers();
    // The conflict set from an explanation of infeasibility (set, or add
    // the rows not yet in it). Both first make sure the explanation does not
    // depend on the size of epsilon (may throw CwRedo).
    void set_conflict_from_explanation(const ExCLRequiredFailureWithExplanation &ex);
    void add_conflict_from_explanation(const ExCLRequiredFailureWithExplanation &ex);
    void print_statistics();

    // ---- disequalities
    bool check_row_at_point(int r);
    bool check_stack_at_point();
    bool check_disequalities_at_point();
    // One half of disequality d can join the simplex solver. With key, the
    // half stays in and its key is written there; with point, the values of
    // the variables with the half in are copied there.
    bool temporary_move(int d, int *key, std::vector<mpq_class> *point = nullptr);
    bool ne_satisfiable(bool fast);
    bool ne_satisfiable_fast();

    // ---- integers
    int ih_check();
    int bb_search(int max_nodes, int max_depth);

    // ---- state (the math solver's view is the cw_ functions)
    ConstraintStorage *store;
    ClSimplexSolver *solver;
    std::vector<ClVariable> variables;  // entry i is x_i; entry 0 is nil
    // Indexed by row number; null for rows never pushed. Each row's
    // constraints keep their row keys in ClConstraint::_rowKey.
    std::vector<std::unique_ptr<CwRow>> constraints;
    std::vector<int> conflict;
    std::vector<mpq_class> saved_point;  // entry 0 stays 0
    std::vector<int> stack;
    // Sequential moving: the bottom `moved` stack entries have been handled;
    // the non-disequality rows among them are in the simplex solver.
    std::size_t moved = 0;
    // Random access: rows pushed and not yet in the simplex solver, and rows
    // popped whose constraint is still in it.
    std::set<int> to_add;
    std::set<int> to_remove;
    mpq_class epsilon;
    int restart_percent = 0;
    int verbosity = 0;
    bool random_access = false;
    bool integer_handling = false;
    bool diseq_over_reals = false;
    int ih_max_nodes = 10;
    int ih_max_depth = 3;
    bool fast_ne = false;
    int check_number = 0;
    long pushed = 0, popped = 0;
    long moved_in = 0, moved_out = 0;
    long ne_moved_in = 0, ne_moved_out = 0;
    long sat = 0, unsat = 0;
    long maybe_sat = 0, maybe_unsat = 0;
    std::vector<int> disequalities;  // disequality rows on the stack, push order
    std::vector<int> undischarged;   // scratch of the fast method
    CwTimer timer;

    // ---- helpers shared by the source files
    bool tracing() const { return verbosity > 0; }
    void trace(const std::string &line) const;  // line plus a newline
    std::string text(const ClConstraint *c) const;
    // The disequalities of the stack, each once, in push order.
    std::vector<int> distinct_disequalities() const;
    // p of row r at the current point, or at the given point.
    mpq_class current_value(const CwRow &row) const;
    // p of row r at the current point, in `value`, reusing its limbs and
    // those of the solver's scratch product: the disequality checks test
    // every stacked row after each trial move.
    void current_value_into(const CwRow &row, mpq_class &value);
    mpq_class point_value_, point_product_;
    mpq_class value_at(const CwRow &row, const std::vector<mpq_class> &point) const;
    void current_point(std::vector<mpq_class> &point) const;
    // Adds or removes a constraint of the sub-solver; a failed removal is an
    // internal error.
    void remove_or_die(ClConstraint *c, int key);
    // A failure of the simplex solver that is not an infeasibility with its
    // explanation is a fault, never an answer: the run ends with an internal
    // error (status 5) naming the exception.
    [[noreturn]] void simplex_failure(int line, const ExCLError &ex) const;
    // Throws CwRedo, after lowering epsilon, when the explanation holds only
    // because strict rows are shifted by epsilon.
    void require_exact(const ExCLRequiredFailureWithExplanation &ex);

private:
    void translate(int r, CwRow &row);
    int complete_check();
    int integer_step();
    bool ne_search(const std::vector<int> &ds);
    bool combine_points(const std::vector<mpq_class> &base, const std::vector<std::vector<mpq_class>> &points,
                        const std::vector<int> &ds);
    void lower_epsilon(const mpq_class &slack);
    // Appends the rows of an explanation that the conflict set lacks, with
    // no exactness check (the callers have made it).
    void append_explanation(const ExCLRequiredFailureWithExplanation &ex);
    void smart_conflict(const std::vector<int> &ds, int max_level, int culprit);
    bool fails_alone(ClConstraint *c, int key);
};

// Holds: relation code applied to a value of p.
bool cw_holds(int relation, const mpq_class &v);
