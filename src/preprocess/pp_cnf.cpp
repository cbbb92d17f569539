// The translation into clauses (Tseitin): every atom, Boolean variable and
// constant becomes an atom of the solver; every connective gets a fresh
// Boolean variable "$CNF_<id>" defined, in both directions, as that
// connective of its arguments' literals; a negation is the negated literal
// of its argument. The root literal is then asserted by a unit clause.
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

const char MODULE[] = "../../Preprocessor/pp_cnfizer";

// A clause from a brace list of literals; a negated literal is written with unary minus, so {-v,
// a} is the clause "not v or a".
void add(solver_handle *solver, std::initializer_list<solver_literal> lits) {
    solver_add_clause(solver, (int)lits.size(), lits.begin());
}

// The predefined connectives by symbol number.
struct connectives {
    int iff, implies, or_, xor_, and_, nand, not_, ite, true_, false_;

    // Looks the predefined connective symbols up once, so each pp_cnf_literal call compares symbol
    // numbers instead of asking the signature per term.
    explicit connectives(signature *sig)
        : iff(sig_known(sig, SK_IFF)), implies(sig_known(sig, SK_IMPLIES)), or_(sig_known(sig, SK_OR)),
          xor_(sig_known(sig, SK_XOR)), and_(sig_known(sig, SK_AND)), nand(sig_known(sig, SK_NAND)),
          not_(sig_known(sig, SK_NOT)), ite(sig_known(sig, SK_ITE_BOOL)), true_(sig_known(sig, SK_TRUE)),
          false_(sig_known(sig, SK_FALSE)) {}

    // As tb_is_propositional: a Boolean connective, the Boolean
    // if-then-else, true, false or a Boolean variable.
    bool propositional(const signature *sig, const tb_term *t) const {
        int s = t->symbol;
        // Symbol 0 or a non-Boolean result is never propositional, so such a term becomes a solver
        // atom without being walked into.
        if (s == 0 || sig_type(sig, s) != TB_BOOLEAN) return false;
        if (s == iff || s == implies || s == or_ || s == xor_ || s == and_ || s == nand || s == not_ || s == ite ||
            s == true_ || s == false_)
            return true;
        // A Boolean symbol that is none of the connectives counts only when it is a variable;
        // relations and predicate applications therefore reach the solver as atoms.
        return sig_is_var(sig, s) != 0;
    }
};

}  // namespace

void pp_add_clause(solver_handle *solver, int n, ...) {
    solver_literal small[8];
    // Up to 8 literals use the stack buffer; longer clauses get a heap array that is released
    // after the clause is added.
    solver_literal *lits = n <= 8 ? small : new solver_literal[(std::size_t)n];
    va_list ap;
    va_start(ap, n);
    for (int k = 0; k < n; ++k) {
        // Each pair is read as a literal then an int, so callers must pass exactly those types;
        // pp_add_clause(s, 2, x, 1, y, 0) adds the clause {x, -y}.
        solver_literal l = va_arg(ap, solver_literal);
        int polarity = va_arg(ap, int);
        lits[k] = polarity ? l : -l;
    }
    va_end(ap);
    solver_add_clause(solver, n, lits);
    if (lits != small) delete[] lits;
}

solver_literal pp_cnf_literal(solver_handle *solver, tb_term *root) {
    tb_bank *bank = solver_term_bank(solver);
    signature *sig = bank->sig;
    connectives op(sig);
    char name[40];
    // Maps term id to its literal; a cell of 0 counts as not translated yet.
    ivec *map = pp::new_id_map(bank, 1024);
    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        // The top is only peeked: a connective stays on the stack until all its arguments have
        // literals, giving a post-order walk without recursion.
        tb_term *t = static_cast<tb_term *>(stack->items[stack->count - 1]);
        // A shared subterm, or a second stack entry for it, is translated once; later visits just
        // drop it.
        if (ivec_get(map, t->id)) {
            --stack->count;
            continue;
        }
        if (!op.propositional(sig, t)) {
            ivec_set(map, t->id, solver_atom_literal(solver, t));
            --stack->count;
            continue;
        }
        if (t->arity == 0) {
            solver_literal r;
            // true is fixed by the unit clause {r} and false by {-r}, so both constants keep their
            // value in every model.
            if (t->symbol == op.true_) {
                r = solver_atom_literal(solver, t);
                add(solver, {r});
            } else if (t->symbol == op.false_) {
                r = solver_atom_literal(solver, t);
                add(solver, {-r});
            } else if (sig_is_var(sig, t->symbol)) {
                r = solver_atom_literal(solver, t);
            } else {
                msg_internal(MODULE, 692, "Should not happen");
            }
            ivec_set(map, t->id, r);
            --stack->count;
            continue;
        }
        bool pushed = false;
        // Arguments are pushed in order, so the last argument is on top and gets its atom number
        // first.
        for (int k = 0; k < t->arity; ++k) {
            if (!ivec_get(map, t->args[k]->id)) {
                vec_push(stack, t->args[k]);
                pushed = true;
            }
        }
        // Some arguments still need literals; the term is revisited once they are done.
        if (pushed) continue;
        --stack->count;

        solver_literal a = (solver_literal)ivec_get(map, t->args[0]->id);
        if (t->symbol == op.not_) {
            // Negation takes no fresh variable; it reuses the argument's literal negated.
            ivec_set(map, t->id, -a);
            continue;
        }
        // Every remaining connective has at least two arguments; the if-then-else also reads a
        // third.
        solver_literal b = (solver_literal)ivec_get(map, t->args[1]->id);
        std::snprintf(name, sizeof name, "$CNF_%ld", (long)t->id);
        // The name is made from the term id, so each connective term gets its own defining
        // variable.
        solver_literal v = solver_atom_literal(solver, tb_declare_bool(bank, name));
        int s = t->symbol;
        // Each clause group states v equivalent to the connective; here the four clauses rule out
        // exactly the assignments where v differs from (a iff b).
        if (s == op.iff) {
            add(solver, {-v, -a, b});
            add(solver, {-v, a, -b});
            add(solver, {v, -a, -b});
            add(solver, {v, a, b});
        } else if (s == op.implies) {
            add(solver, {-v, -a, b});
            // Together these say not a or b implies v, the reverse direction of the first clause.
            add(solver, {v, a});
            add(solver, {v, -b});
        } else if (s == op.or_) {
            add(solver, {v, -a});
            add(solver, {v, -b});
            add(solver, {-v, a, b});
        } else if (s == op.xor_) {
            add(solver, {-v, -a, -b});
            add(solver, {-v, a, b});
            add(solver, {v, -a, b});
            add(solver, {v, a, -b});
        } else if (s == op.and_) {
            // v implies a and v implies b, and a and b together imply v.
            add(solver, {-v, a});
            add(solver, {-v, b});
            add(solver, {v, -a, -b});
        } else if (s == op.nand) {
            add(solver, {v, a});
            add(solver, {v, b});
            add(solver, {-v, -a, -b});
        } else if (s == op.ite) {
            // Condition a, then b, else e.
            solver_literal e = (solver_literal)ivec_get(map, t->args[2]->id);
            // v and a give b, v and not a give e; the last two clauses give the converse for each
            // branch.
            add(solver, {-v, -a, b});
            add(solver, {-v, a, e});
            add(solver, {v, -a, -b});
            add(solver, {v, a, -e});
        } else {
            msg_internal(MODULE, 805, "Unknown boolean operator %s", sig_name(sig, s));
        }
        ivec_set(map, t->id, v);
    }
    solver_literal r = (solver_literal)ivec_get(map, root->id);
    vec_free(stack);
    ivec_free(map);
    return r;
}

void pp_cnf_to_solver(solver_handle *solver, tb_term *root) {
    solver_literal r = pp_cnf_literal(solver, root);
    // The unit clause asserts the root, so the whole formula must hold.
    add(solver, {r});
}
