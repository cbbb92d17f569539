// The nonlinear sub-solver: row stack, translation of rows into integral
// polynomials, and the checks through the quantifier-elimination adapter.
#include "arith/nl_solver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "arith/qe_solver_c.h"
#include "util/msg.h"

namespace {

const char *const kModule = "arith/nl_solver.cpp";

// Sub-solvers holding the adapter library; the first starts it, the last
// stops it.
int g_library_users = 0;

}  // namespace

// The per-row cache of translated rows. Invariant: polys and relations have
// capacity + 1 entries; relations[r] == 0 marks row r as not yet translated
// (translated rows carry the stored relation 1, 2, 3 or 5).
struct QpTranslation {
    ConstraintStorage *store;  // not owned
    int capacity;
    std::vector<solverpol> polys;
    std::vector<solvercmp> relations;
};

struct QpWrapper {
    ConstraintStorage *store;  // not owned
    QpTranslation translation;
    solvercls adapter;  // owned
    int verbosity;      // 0 or 1
    std::vector<int> stack;  // stacked rows, bottom first
};

namespace {

// The row's polynomial times the least common multiple of its
// denominators, as an integral polynomial with the same sign everywhere.
solverpol integral_polynomial(const Polynomial *p) {
    mpz_class scale = msx_denominator_lcm(p);
    solverpol result = solverpol_zero();
    for (const Monomial &m : p->monomials()) {
        QeTerm t;
        t.coef = m.coef.get_num() * (scale / m.coef.get_den());
        t.exps.assign(static_cast<std::size_t>(m.length()), 0);
        for (const MonoPower &f : m.powers) t.exps[static_cast<std::size_t>(f.var) - 1] = f.exp;
        result.r = std::max(result.r, m.length());
        result.P.terms.push_back(std::move(t));
    }
    // Distinct monomials stay distinct; only their order changes.
    std::sort(result.P.terms.begin(), result.P.terms.end(),
              [](const QeTerm &a, const QeTerm &b) { return qe_exps_compare(a.exps, b.exps) > 0; });
    return result;
}

void translate(QpWrapper *qp, int row) {
    QpTranslation &t = qp->translation;
    if (row > t.capacity) {
        if (qp->verbosity) std::fputs("QP: Growing translation table\n", msg_out);
        t.capacity = std::max(row, 2 * t.capacity);
        t.polys.resize(static_cast<std::size_t>(t.capacity) + 1, solverpol_zero());
        t.relations.resize(static_cast<std::size_t>(t.capacity) + 1, 0);
    }
    std::size_t r = static_cast<std::size_t>(row);
    if (t.relations[r] != 0) return;
    const Polynomial *p = msx_polynomial(t.store, row);
    std::fprintf(msg_out, "QP: Computing constraint c%i: ", row);
    poly_print(p);
    std::fputc('\n', msg_out);
    t.polys[r] = integral_polynomial(p);
    t.relations[r] = msx_relation(t.store, row);
    std::fprintf(msg_out, "QP: Computed constraint c%i: ", row);
    solverpol_print(t.polys[r]);
    std::fputc(' ', msg_out);
    solvercmp_print(t.relations[r]);
    std::fputs(" 0.\n", msg_out);
}

}  // namespace

QpWrapper *qpw_create(ConstraintStorage *store) {
    if (g_library_users++ == 0) solvercls_init();
    QpWrapper *qp = new QpWrapper;
    qp->store = store;
    qp->translation.store = store;
    qp->translation.capacity = 1024;
    qp->translation.polys.assign(1025, solverpol_zero());
    qp->translation.relations.assign(1025, 0);
    qp->adapter = solvercls_new();
    qp->verbosity = 0;
    return qp;
}

void qpw_destroy(QpWrapper *qp) {
    if (qp == nullptr) return;
    solvercls_delete(qp->adapter);
    delete qp;
    if (--g_library_users == 0) solvercls_exit();
}

void qpw_push(QpWrapper *qp, int row) {
    if (qp->verbosity) std::fprintf(msg_out, "QP: Pushing constraint c%i.\n", row);
    qp->stack.push_back(row);
}

void qpw_pop(QpWrapper *qp) {
    if (qp->verbosity) std::fputs("QP: Popping constraint.\n", msg_out);
    if (qp->stack.empty()) msg_internal(kModule, __LINE__, "pop from an empty row stack");
    qp->stack.pop_back();
}

int qpw_is_satisfiable(QpWrapper *qp) {
    if (qp->verbosity) std::fputs("QP: Checking satisfiability.\n", msg_out);
    int level = solvercls_push(qp->adapter);
    const solverpol zero = solverpol_zero();
    for (int row : qp->stack) {
        translate(qp, row);
        std::size_t r = static_cast<std::size_t>(row);
        solvercls_add_constraint(qp->adapter, qp->translation.polys[r], qp->translation.relations[r], zero);
    }
    int result = solvercls_is_satisfiable(qp->adapter);
    solvercls_backtrack(qp->adapter, level);
    return result;
}

double qpw_value(QpWrapper *qp, int i) { return solvercls_get_variable_value(qp->adapter, i); }

bool qpw_value_exact(QpWrapper *qp, int i, mpq_class &out) {
    return solvercls_get_variable_value_exact(qp->adapter, i, out) != 0;
}

void qpw_set_verbosity(QpWrapper *qp, int flag) { qp->verbosity = flag ? 1 : 0; }
