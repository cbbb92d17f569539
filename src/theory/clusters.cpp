// Atom classification and the clusters of both solver modes.
//
// The term tests walk with explicit stacks and remember their answer per
// term id, so every subterm is judged once per build whatever the depth or
// the sharing of the terms. Components are found through a parent index
// built once per build: from each variable of an atom the walk goes up
// through every term containing it to the atoms above; every term is walked
// up, and walked down, at most once per build (components are disjoint, so a
// term walked for one component is never needed by another).
#include "theory/clusters.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "util/exit_codes.h"
#include "util/msg.h"
#include "util/pool.h"

// Indexed by tl_cluster_type code: index 0 is TL_UNKNOWN_TYPE and index 4 is TL_NONLINEAR_TYPE, so
// the length must match the enum.
const char *const tl_cluster_type_names[5] = {"unknown type", "pure equational type", "EUF type",
                                              "linear math type", "nonlinear math type"};

namespace {

// ---- Term classes ------------------------------------------------------------------

// What a term test says of a node before looking at its arguments.
enum Verdict : signed char { V_NO = 0, V_YES = 1, V_ARGS = 2 };

// Only a leaf that the bank reports as an integer or real variable counts; object and Boolean
// variables do not.
bool is_number_var(const tb_bank *bank, const tb_term *t) {
    return t->arity == 0 && (tb_is_int_var(bank, t) || tb_is_real_var(bank, t));
}

bool is_binary(const tb_term *t) { return t->arity == 2; }

// Keeps one memo table per term test, indexed by term id, so a subterm shared by several atoms is
// judged once for the life of the Classifier; ClusterBuilder keeps one for a whole build, while
// tl_classify_atom makes a fresh one per call.
class Classifier {
public:
    // The tables are sized count+1 so every id up to bank->count fits without growth; -1 marks a
    // term not judged yet.
    Classifier(tb_bank *bank, bool no_mode) : bank_(bank), no_mode_(no_mode) {
        std::size_t n = static_cast<std::size_t>(bank->count) + 1;
        euf_.assign(n, -1);
        linear_.assign(n, -1);
        arith_.assign(n, -1);
    }

    // A numeral leaf answers V_NO in the Nelson-Oppen mode, so f(x, 3) is an EUF term in the
    // layered mode but not in that one; an uninterpreted application with arguments holds only if
    // every argument does.
    bool euf_term(tb_term *t) {
        return test(t, euf_, [this](const tb_term *u) -> Verdict {
            if (tb_is_numeral(bank_, u)) return no_mode_ ? V_NO : V_YES;
            if (is_number_var(bank_, u) || tb_is_object_constant(bank_, u) || tb_is_object_var(bank_, u))
                return V_YES;
            if (tb_is_uif_app(bank_, u)) return u->arity == 0 ? V_YES : V_ARGS;
            return V_NO;
        });
    }

    // Sums and differences defer to their arguments, while a negation or product is judged whole
    // by linear_product; so (x*2) + (-y) passes, but x*y and (x+1)*2 fail because a product needs
    // a variable and a numeral directly under it.
    bool linear_term(tb_term *t) {
        return test(t, linear_, [this](const tb_term *u) -> Verdict {
            if (tb_is_numeral(bank_, u) || is_number_var(bank_, u)) return V_YES;
            if (is_binary(u) && (tb_is_add(bank_, u) || tb_is_sub(bank_, u))) return V_ARGS;
            if ((u->arity == 1 && tb_is_neg(bank_, u)) || (is_binary(u) && tb_is_mul(bank_, u)))
                return linear_product(u) ? V_YES : V_NO;
            return V_NO;
        });
    }

    // Every negation, product, power, sum and difference defers to its arguments, so (x+1)*(y^2)
    // passes; any other function symbol, or an object or Boolean leaf, fails the whole term.
    bool arith_term(tb_term *t) {
        return test(t, arith_, [this](const tb_term *u) -> Verdict {
            if (tb_is_numeral(bank_, u) || is_number_var(bank_, u)) return V_YES;
            if (u->arity == 1 && tb_is_neg(bank_, u)) return V_ARGS;
            if (is_binary(u) && (tb_is_mul(bank_, u) || tb_is_pow(bank_, u) || tb_is_add(bank_, u) ||
                                 tb_is_sub(bank_, u)))
                return V_ARGS;
            return V_NO;
        });
    }

    // The two sides may be different EUF terms, for example f(x) = 3 in the layered mode.
    bool euf_atom(tb_term *a) {
        return is_binary(a) && tb_is_eq(bank_, a) && euf_term(a->args[0]) && euf_term(a->args[1]);
    }
    // The arity is checked first, so args[0] and args[1] exist before the callers read them.
    bool relation(const tb_term *a) {
        return is_binary(a) && (tb_is_eq(bank_, a) || tb_is_le(bank_, a) || tb_is_ge(bank_, a) ||
                                tb_is_lt(bank_, a) || tb_is_gt(bank_, a));
    }
    bool linear_atom(tb_term *a) { return relation(a) && linear_term(a->args[0]) && linear_term(a->args[1]); }
    bool arith_atom(tb_term *a) { return relation(a) && arith_term(a->args[0]) && arith_term(a->args[1]); }

    // The order of the tests decides overlaps. In the layered mode, x = 3 is both EUF and
    // arithmetic and becomes E&M. In the Nelson-Oppen mode the numeral fails the EUF test, so the
    // same atom is linear. x*y = 1 fails both the EUF and the linear test and ends up non-linear.
    int classify(tb_term *a) {
        if (tb_is_bool_var(bank_, a) || tb_is_true(bank_, a) || tb_is_false(bank_, a)) return TL_ATOM_BOOLEAN;
        if (euf_atom(a)) return arith_atom(a) ? TL_ATOM_EUF_MATH : TL_ATOM_EUF;
        if (linear_atom(a)) return TL_ATOM_LINEAR;
        if (arith_atom(a)) return TL_ATOM_NONLINEAR;
        return TL_ATOM_NONE;
    }

private:
    // A numeral, a variable, negations of a term that passes, or a variable
    // times a numeral in either order.
    bool linear_product(const tb_term *u) const {
        while (u->arity == 1 && tb_is_neg(bank_, u)) u = u->args[0];
        // Every leading negation has already been removed, so -(-x) reaches this line as x.
        if (tb_is_numeral(bank_, u) || is_number_var(bank_, u)) return true;
        if (!is_binary(u) || !tb_is_mul(bank_, u)) return false;
        const tb_term *a = u->args[0], *b = u->args[1];
        return (is_number_var(bank_, a) && tb_is_numeral(bank_, b)) ||
               (tb_is_numeral(bank_, a) && is_number_var(bank_, b));
    }

    // Returns a reference, so callers can both read a verdict and store one; an id past the end
    // grows the table with -1.
    signed char &memo(std::vector<signed char> &m, const tb_term *t) {
        std::size_t id = static_cast<std::size_t>(t->id);
        if (id >= m.size()) m.resize(id + 1, -1);
        return m[id];
    }

    // The test whose node verdicts `kind` gives, where V_ARGS means "holds
    // when it holds of every argument"; answers are remembered in `m`.
    template <class Kind>
    bool test(tb_term *root, std::vector<signed char> &m, Kind kind) {
        // A root that was judged before answers at once; this is what keeps repeated calls on
        // shared terms cheap.
        if (memo(m, root) >= 0) return memo(m, root) == 1;
        // The scratch stack is a member so it is not reallocated per call; the shown kind
        // callbacks never call test, so no call uses it while another one is running. An entry
        // pairs a term with whether its arguments have been pushed.
        std::vector<std::pair<tb_term *, bool>> &stack = stack_;
        stack.clear();
        stack.push_back({root, false});
        while (!stack.empty()) {
            tb_term *t = stack.back().first;
            // A shared term can be pushed more than once, or be judged through another parent
            // before its own entry is reached; this memo check drops the stale entry.
            if (memo(m, t) >= 0) {
                stack.pop_back();
                continue;
            }
            if (!stack.back().second) {
                Verdict v = kind(t);
                // V_NO and V_YES are stored as 0 and 1 directly, which is why the enum values
                // match the memo encoding.
                if (v != V_ARGS) {
                    memo(m, t) = static_cast<signed char>(v);
                    stack.pop_back();
                    continue;
                }
                // The term is marked as expanded, then only its unjudged arguments are pushed, in
                // reverse order so args[0] is handled first.
                stack.back().second = true;
                for (int k = t->arity - 1; k >= 0; --k)
                    if (memo(m, t->args[k]) < 0) stack.push_back({t->args[k], false});
                continue;
            }
            // On the second visit every argument holds a final 0 or 1. For x + f(y) with f(y)
            // judged 0, the term is stored as 0.
            signed char ok = 1;
            for (int k = 0; k < t->arity; ++k)
                if (memo(m, t->args[k]) != 1) ok = 0;
            memo(m, t) = ok;
            stack.pop_back();
        }
        return memo(m, root) == 1;
    }

    tb_bank *bank_;
    bool no_mode_;
    std::vector<signed char> euf_, linear_, arith_;  // per term id: -1 not judged yet
    std::vector<std::pair<tb_term *, bool>> stack_;
};

// ---- Components --------------------------------------------------------------------

class ClusterBuilder {
public:
    // A single Classifier serves every atom of the build; every per-id table starts sized to the
    // whole bank.
    ClusterBuilder(tb_bank *bank, bool no_mode) : bank_(bank), no_mode_(no_mode), cls_(bank, no_mode) {
        std::size_t n = static_cast<std::size_t>(bank->count) + 1;
        atom_class_.assign(n, -1);
        in_cluster_.assign(n, 0);
        reached_from_.assign(n, nullptr);
        up_seen_.assign(n, 0);
        down_seen_.assign(n, 0);
    }

    // Parents of every term under the atoms: a parent once per occurrence,
    // in the order of a depth-first walk of the atoms in list order.
    void index_parents(vec *atoms) {
        // The index is a counting sort of (child, parent) edges by child id, so the parents of id
        // i are parents_[parent_start_[i]] up to, but not including, parents_[parent_start_[i+1]].
        std::size_t n = atom_class_.size();
        std::vector<char> visited(n, 0);
        std::vector<std::pair<int, tb_term *>> edges;  // (child id, parent)
        std::vector<tb_term *> stack;
        for (int i = 0; i < atoms->count; ++i) {
            auto *a = static_cast<tb_term *>(atoms->items[i]);
            // An atom repeated in the list, or already reached as a subterm of an earlier atom, is
            // not walked again; its subterms were indexed on that first walk.
            if (visited[id(a)]) continue;
            visited[id(a)] = 1;
            stack.push_back(a);
            while (!stack.empty()) {
                tb_term *t = stack.back();
                stack.pop_back();
                for (int k = t->arity - 1; k >= 0; --k) {
                    tb_term *c = t->args[k];
                    // An edge is recorded for every occurrence, even for a child that was already
                    // visited, so a shared child gets all of its parents; f(x, x) gives x two
                    // edges to f.
                    edges.push_back({static_cast<int>(id(c)), t});
                    if (!visited[id(c)]) {
                        visited[id(c)] = 1;
                        stack.push_back(c);
                    }
                }
            }
        }
        parent_start_.assign(n + 1, 0);
        // Each count is stored one slot to the right; after the prefix sum, that slot holds the
        // start of the next id. For example, edges for ids 3, 3 and 5 give starts of 0 for id 3, 2
        // for id 4, 2 for id 5 and 3 for id 6.
        for (const auto &e : edges) ++parent_start_[static_cast<std::size_t>(e.first) + 1];
        for (std::size_t i = 0; i < n; ++i) parent_start_[i + 1] += parent_start_[i];
        parents_.assign(edges.size(), nullptr);
        // fill begins as a copy of the starts and moves forward as each parent is placed, so
        // within one child the edges keep their walk order.
        std::vector<int> fill(parent_start_.begin(), parent_start_.end() - 1);
        for (const auto &e : edges) {
            int &next = fill[static_cast<std::size_t>(e.first)];
            parents_[static_cast<std::size_t>(next++)] = e.second;
        }
    }

    // Sorts every atom that is not Boolean into its list; an atom in no class
    // ends the run.
    void classify(vec *atoms) {
        for (int i = 0; i < atoms->count; ++i) {
            auto *a = static_cast<tb_term *>(atoms->items[i]);
            // An atom listed twice is classified, and put in a list, only once.
            if (atom_class_[id(a)] >= 0) continue;
            int c = cls_.classify(a);
            atom_class_[id(a)] = static_cast<signed char>(c);
            switch (c) {
            case TL_ATOM_BOOLEAN: break;
            case TL_ATOM_EUF: euf_.push_back(a); break;
            case TL_ATOM_EUF_MATH: em_.push_back(a); break;
            case TL_ATOM_LINEAR: lin_.push_back(a); break;
            case TL_ATOM_NONLINEAR: nl_.push_back(a); break;
            // TL_ATOM_NONE lands here; the call does not return.
            default: classification_failure(a);
            }
        }
    }

    // The component of atom t in the order its atoms were taken, each marked
    // as being in a cluster and with the atom it was reached from.
    void component(tb_term *t, std::vector<tb_term *> &out) {
        out.clear();
        std::vector<tb_term *> &stack = component_stack_;
        std::vector<tb_term *> &found = found_;
        stack.clear();
        stack.push_back(t);
        // The start is its own origin, and check_mixing relies on this to stop its chain walk.
        reached_from_[id(t)] = t;
        while (!stack.empty()) {
            tb_term *f = stack.back();
            stack.pop_back();
            out.push_back(f);
            in_cluster_[id(f)] = 1;
            found.clear();
            collect_connected(f, found);
            for (tb_term *a : found) {
                // reached_from_ is never cleared, so each atom is pushed, and therefore output, at
                // most once in the whole build.
                if (reached_from_[id(a)] != nullptr) continue;
                reached_from_[id(a)] = f;
                stack.push_back(a);
            }
        }
    }

    // Every atom of the component must be arithmetic (or linear).
    void check_mixing(tb_term *start, const std::vector<tb_term *> &comp, bool linear) {
        for (tb_term *a : comp) {
            int c = atom_class_[id(a)];
            // In the linear pass, an E&M atom must also pass the linear test; in the non-linear
            // pass, any arithmetic class is allowed. An atom that is only EUF fails both. For
            // example, f(x) = z joined through x to x*y > 0 ends the run.
            bool ok = linear ? c == TL_ATOM_LINEAR || (c == TL_ATOM_EUF_MATH && cls_.linear_atom(a))
                             : c == TL_ATOM_LINEAR || c == TL_ATOM_NONLINEAR || c == TL_ATOM_EUF_MATH;
            if (ok) continue;
            msg_begin_fatal();
            std::fputs("Illegal mixing of theories in atoms:\n", msg_err);
            print_line(start);
            // Prints the start, then the chain of reached-from links from the bad atom back toward
            // the start, which shows the shared-variable path that joined them.
            for (tb_term *b = a; b != start; b = reached_from_[id(b)]) print_line(b);
            std::fflush(msg_err);
            msg_error(QN_EXIT_INPUT, "Illegal mixing of theories");
        }
    }

    bool in_cluster(const tb_term *a) const { return in_cluster_[id(a)] != 0; }
    void mark_in_cluster(const tb_term *a) { in_cluster_[id(a)] = 1; }
    bool is_euf_class(const tb_term *a) const {
        int c = atom_class_[id(a)];
        return c == TL_ATOM_EUF || c == TL_ATOM_EUF_MATH;
    }

    // Variables occurring in the atom, each once, in the order of a
    // depth-first walk (a scratch mark per call).
    void variables_of(tb_term *a, std::vector<tb_term *> &out) {
        out.clear();
        // Raising the stamp avoids clearing var_seen_: a slot equals the stamp only if it was
        // marked in this call. So x + x yields x once.
        ++var_stamp_;
        if (var_seen_.size() < atom_class_.size()) var_seen_.resize(atom_class_.size(), 0);
        std::vector<tb_term *> &stack = walk_stack_;
        stack.clear();
        stack.push_back(a);
        while (!stack.empty()) {
            tb_term *t = stack.back();
            stack.pop_back();
            if (var_seen_[id(t)] == var_stamp_) continue;
            var_seen_[id(t)] = var_stamp_;
            if (t->arity == 0) {
                if (tb_is_var(bank_, t)) out.push_back(t);
                continue;
            }
            for (int k = t->arity - 1; k >= 0; --k) stack.push_back(t->args[k]);
        }
    }

    // Atoms are listed in classification order; the builds walk each list from its end.
    std::vector<tb_term *> euf_, em_, lin_, nl_;

private:
    std::size_t id(const tb_term *t) const { return static_cast<std::size_t>(t->id); }

    // These are the leaves that link atoms: any variable, and in the Nelson-Oppen mode also an
    // object constant, so f(c) = y and g(c) = z fall into one component there.
    bool connects(const tb_term *t) const {
        return t->arity == 0 && (tb_is_var(bank_, t) || (no_mode_ && tb_is_object_constant(bank_, t)));
    }

    // The atoms met walking up from every connecting leaf of f.
    void collect_connected(tb_term *f, std::vector<tb_term *> &found) {
        std::vector<tb_term *> &down = walk_stack_;
        std::vector<tb_term *> &up = up_stack_;
        down.clear();
        down.push_back(f);
        while (!down.empty()) {
            tb_term *t = down.back();
            down.pop_back();
            // down_seen_ is never cleared; a subterm walked for an earlier atom of this component
            // already gave up all of its connected atoms.
            if (down_seen_[id(t)]) continue;
            down_seen_[id(t)] = 1;
            if (t->arity > 0) {
                for (int k = t->arity - 1; k >= 0; --k) down.push_back(t->args[k]);
                continue;
            }
            // Marking the leaf in up_seen_ means a variable shared by many atoms is climbed from
            // only once per build.
            if (!connects(t) || up_seen_[id(t)]) continue;
            up_seen_[id(t)] = 1;
            up.clear();
            up.push_back(t);
            while (!up.empty()) {
                tb_term *u = up.back();
                up.pop_back();
                std::size_t i = id(u);
                for (int k = parent_start_[i]; k < parent_start_[i + 1]; ++k) {
                    tb_term *p = parents_[static_cast<std::size_t>(k)];
                    if (up_seen_[id(p)]) continue;
                    up_seen_[id(p)] = 1;
                    // Terms that are not listed (-1) and Boolean atoms (0) are climbed through but
                    // not collected. The climb also goes on past a collected atom, to any larger
                    // terms that contain it.
                    if (atom_class_[id(p)] > TL_ATOM_BOOLEAN) found.push_back(p);
                    up.push_back(p);
                }
            }
        }
    }

    [[noreturn]] void classification_failure(tb_term *a) {
        msg_begin_fatal();
        std::fputs("Can't classify atom: ", msg_err);
        tb_print_term(msg_err, bank_->sig, a);
        std::fputs("\n", msg_err);
        std::fflush(msg_err);
        // In the Nelson-Oppen mode the run ends here with the internal code; only the layered mode
        // reaches the input code below.
        if (no_mode_) msg_error(QN_EXIT_INTERNAL, "Formula probably not properly purified");
        msg_error(QN_EXIT_INPUT, "Atom classification failed");
    }

    void print_line(const tb_term *a) {
        std::fputs("  ", msg_err);
        tb_print_term(msg_err, bank_->sig, a);
        std::fputs("\n", msg_err);
    }

    tb_bank *bank_;
    bool no_mode_;
    Classifier cls_;
    std::vector<int> parent_start_;        // per id: first entry in parents_ (one extra at the end)
    std::vector<tb_term *> parents_;
    std::vector<signed char> atom_class_;  // per id: -1 not a listed atom, else its class
    std::vector<char> in_cluster_;         // per id: the atom belongs to a cluster
    std::vector<tb_term *> reached_from_;  // per id: the atom it was reached from (itself for a start)
    std::vector<char> up_seen_, down_seen_;
    std::vector<unsigned> var_seen_;
    unsigned var_stamp_ = 0;
    std::vector<tb_term *> component_stack_, found_, walk_stack_, up_stack_;
};

// Keeps the order of terms; the caller owns the new vec.
vec *vec_of(const std::vector<tb_term *> &terms) {
    vec *v = vec_new();
    for (tb_term *t : terms) vec_push(v, t);
    return v;
}

tl_cluster *new_cluster(int type, vec *atoms) {
    auto *c = static_cast<tl_cluster *>(pool_xmalloc(sizeof(tl_cluster)));
    c->type = type;
    c->atoms = atoms;
    return c;
}

// All five lists start empty; nothing in this file fills interface_equalities.
tl_no_cluster *new_no_cluster() {
    auto *c = static_cast<tl_no_cluster *>(pool_xmalloc(sizeof(tl_no_cluster)));
    c->atoms = vec_new();
    c->euf_atoms = vec_new();
    c->math_atoms = vec_new();
    c->interface_equalities = vec_new();
    c->interface_variables = vec_new();
    return c;
}

// A numeral counts as simple whatever it is built from; a variable or an object constant must be a
// leaf.
bool simple_side(tb_bank *bank, const tb_term *t) {
    return tb_is_numeral(bank, t) ||
           (t->arity == 0 && (tb_is_var(bank, t) || tb_is_object_constant(bank, t)));
}

}  // namespace

// Nothing is remembered between calls, because each call builds, and sizes, its own Classifier.
int tl_classify_atom(tb_bank *bank, tb_term *atom, bool no_mode) {
    Classifier c(bank, no_mode);
    return c.classify(atom);
}

vec *tl_build_clusters(tb_bank *bank, vec *atoms) {
    ClusterBuilder b(bank, false);
    // The parent index and the atom classes must both exist before component runs:
    // collect_connected reads parents_ and atom_class_.
    b.index_parents(atoms);
    b.classify(atoms);
    vec *result = vec_new();
    std::vector<tb_term *> comp;
    // Components of non-linear atoms first: they may hold linear atoms too.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<tb_term *> &list = pass == 0 ? b.nl_ : b.lin_;
        // Lists are walked from their last atom, so the clusters follow the reverse of the
        // classification order.
        for (std::size_t k = list.size(); k-- > 0;) {
            tb_term *a = list[k];
            // An atom already taken by an earlier component is skipped; for example, a linear atom
            // that shares a variable with a non-linear one was taken in the first pass.
            if (b.in_cluster(a)) continue;
            b.component(a, comp);
            b.check_mixing(a, comp, pass == 1);
            vec_push(result, new_cluster(pass == 0 ? TL_NONLINEAR_TYPE : TL_LINEAR_TYPE, vec_of(comp)));
        }
    }
    vec *eq_atoms = vec_new();
    // EUF and E&M atoms not taken by an arithmetic component go into one EUF cluster, each taken
    // alone without a component walk.
    for (const std::vector<tb_term *> *list : {&b.euf_, &b.em_}) {
        for (std::size_t k = list->size(); k-- > 0;) {
            tb_term *a = (*list)[k];
            if (b.in_cluster(a)) continue;
            b.mark_in_cluster(a);
            vec_push(eq_atoms, a);
        }
    }
    // An empty list is freed rather than made into a cluster.
    if (eq_atoms->count > 0)
        vec_push(result, new_cluster(TL_EUF_TYPE, eq_atoms));
    else
        vec_free(eq_atoms);
    return result;
}

void tl_cluster_free(tl_cluster *c) {
    if (c == nullptr) return;
    vec_free(c->atoms);
    std::free(c);
}

vec *tl_build_no_clusters(tb_bank *bank, vec *atoms) {
    ClusterBuilder b(bank, true);
    b.index_parents(atoms);
    b.classify(atoms);
    vec *result = vec_new();
    std::vector<tb_term *> comp;

    // The combined cluster: every component holding an EUF atom.
    tl_no_cluster *combined = nullptr;
    // Components started from EUF atoms skip the mixing check, so they can take in linear and
    // non-linear atoms too; all of them go into the one combined cluster.
    for (std::size_t k = b.euf_.size(); k-- > 0;) {
        tb_term *a = b.euf_[k];
        if (b.in_cluster(a)) continue;
        if (combined == nullptr) combined = new_no_cluster();
        b.component(a, comp);
        for (tb_term *t : comp) vec_push(combined->atoms, t);
    }
    if (combined != nullptr) {
        // Split into EUF and math atoms; mark 1 for a variable of an EUF
        // atom, 2 for one of a math atom.
        std::vector<std::pair<tb_term *, int>> marks;  // variables in the order first marked
        // Maps a variable id to its entry in marks; -1 means not marked yet.
        std::vector<int> slot(static_cast<std::size_t>(bank->count) + 1, -1);
        std::vector<tb_term *> vars;
        for (int i = 0; i < combined->atoms->count; ++i) {
            auto *a = static_cast<tb_term *>(combined->atoms->items[i]);
            // EUF and E&M atoms go to the equality side; linear and non-linear atoms go to the
            // math side.
            bool euf = b.is_euf_class(a);
            vec_push(euf ? combined->euf_atoms : combined->math_atoms, a);
            b.variables_of(a, vars);
            for (tb_term *v : vars) {
                std::size_t id = static_cast<std::size_t>(v->id);
                if (slot[id] < 0) {
                    slot[id] = static_cast<int>(marks.size());
                    marks.push_back({v, 0});
                }
                // OR-ing the bits gives 1 for EUF only, 2 for math only and 3 for both. With f(x)
                // = y and x + 1 <= z, x ends at 3.
                marks[static_cast<std::size_t>(slot[id])].second |= euf ? 1 : 2;
            }
        }
        // Only variables marked 3 are kept, in the reverse of the order in which they were first
        // marked.
        for (std::size_t k = marks.size(); k-- > 0;)
            if (marks[k].second == 3) vec_push(combined->interface_variables, marks[k].first);
        vec_push(result, combined);
    }

    // The components left here hold no EUF atom; E&M atoms may still sit in them, and check_mixing
    // accepts those.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<tb_term *> &list = pass == 0 ? b.nl_ : b.lin_;
        for (std::size_t k = list.size(); k-- > 0;) {
            tb_term *a = list[k];
            if (b.in_cluster(a)) continue;
            b.component(a, comp);
            b.check_mixing(a, comp, pass == 1);
            tl_no_cluster *c = new_no_cluster();
            for (tb_term *t : comp) {
                vec_push(c->atoms, t);
                vec_push(c->math_atoms, t);
            }
            vec_push(result, c);
        }
    }

    tl_no_cluster *rest = new_no_cluster();
    // E&M atoms that no component took are each placed alone, and every one of them goes to the
    // equality side.
    for (std::size_t k = b.em_.size(); k-- > 0;) {
        tb_term *a = b.em_[k];
        if (b.in_cluster(a)) continue;
        b.mark_in_cluster(a);
        vec_push(rest->atoms, a);
        vec_push(rest->euf_atoms, a);
    }
    if (rest->atoms->count > 0)
        vec_push(result, rest);
    else
        tl_no_cluster_free(rest);
    return result;
}

void tl_no_cluster_free(tl_no_cluster *c) {
    if (c == nullptr) return;
    vec_free(c->atoms);
    vec_free(c->euf_atoms);
    vec_free(c->math_atoms);
    vec_free(c->interface_equalities);
    vec_free(c->interface_variables);
    std::free(c);
}

// For layering 2, x = 3 gives the atom to the equality solver, while x = y + 1 does not, because y
// + 1 is not simple. Layering 3 also accepts x <= y. Layering 4 accepts any atom without looking
// at it.
bool tl_layering_gives_to_eq(tb_bank *bank, tb_term *atom, int layering) {
    switch (layering) {
    case 2:
    case 3: {
        if (atom->arity != 2) return false;
        bool rel = tb_is_eq(bank, atom) ||
                   (layering == 3 && (tb_is_le(bank, atom) || tb_is_ge(bank, atom) || tb_is_lt(bank, atom) ||
                                      tb_is_gt(bank, atom)));
        return rel && simple_side(bank, atom->args[0]) && simple_side(bank, atom->args[1]);
    }
    case 4: return true;
    default: return false;
    }
}
