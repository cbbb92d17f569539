// Static learning of clauses from the meaning of the atoms (see the header).
//
// sl_learn indexes, for every term under an atom, the terms that have it as
// a direct argument (its parents). Starting from each atom in variable
// order, the atoms that compare the same term t with object constants, or
// with numerals, are found among t's parents; each atom joins at most one
// such list (it is marked processed), and each list yields its clauses.
// sl_learn_differences builds a graph whose nodes are the terms x and y of
// the atoms over x - y and whose edges are the bounds those atoms and their
// negations put on x - y, and relates edges that share their ends or form a
// path of two.
#include "sat/static_learning.h"

#include <cstdint>
#include <cstdio>

#include "sat/sat_sort.h"
#include "sat/solver.h"
#include "terms/terms.h"
#include "theory/ts_solver.h"
#include "util/msg.h"
#include "util/num.h"

namespace {

const char *const SL_MODULE = "../../SAT_SOLVER/static_learning";

// Term marks, per term id.
constexpr std::uint8_t SL_VISITED = 1;    // listed as a parent by each of its arguments
constexpr std::uint8_t SL_PROCESSED = 2;  // the atom is in a list already (or was looked at as a start)

// Relation codes of a bound read as "t rel c": < -2, <= -1, = 0, >= 1, > 2.
constexpr int SL_NO_RELATION = 5;

// The code of one of the five typed relations, or SL_NO_RELATION.
int relation_kind_or_none(const tb_bank *bank, const tb_term *t) {
    if (t->arity != 2) return SL_NO_RELATION;
    if (tb_is_lt(bank, t)) return -2;
    if (tb_is_le(bank, t)) return -1;
    if (tb_is_eq(bank, t)) return 0;
    if (tb_is_ge(bank, t)) return 1;
    if (tb_is_gt(bank, t)) return 2;
    return SL_NO_RELATION;
}

// The code of an atom already known to be one of the five relations.
int relation_kind(const tb_bank *bank, const tb_term *t) {
    int k = relation_kind_or_none(bank, t);
    if (k == SL_NO_RELATION) msg_internal(SL_MODULE, 55, "Should not happen");
    return k;
}

bool is_numeral(const tb_bank *bank, const tb_term *t) { return tb_is_numeral(bank, t) != 0; }

// A bound "t rel c" read off an atom.
struct Bound {
    tb_term *numeral;  // c
    int code;          // the relation as seen from t
    tb_term *atom;
};

// Whether `a` is one of the five relations with exactly one numeral side; if
// so, the bound it puts on its other side, which goes to *term.
bool bound_of(const tb_bank *bank, tb_term *a, Bound *out, tb_term **term) {
    if (relation_kind_or_none(bank, a) == SL_NO_RELATION) return false;
    bool n0 = is_numeral(bank, a->args[0]), n1 = is_numeral(bank, a->args[1]);
    if (n0 == n1) return false;
    int k = relation_kind(bank, a);
    // With the numeral on the left, c rel t reads t (reversed rel) c.
    out->numeral = n0 ? a->args[0] : a->args[1];
    out->code = n0 ? -k : k;
    out->atom = a;
    *term = n0 ? a->args[1] : a->args[0];
    return true;
}

bool same_value(const tb_term *a, const tb_term *b) { return num_cmp(&a->value, &b->value) == 0; }

// Order of bounds: by the value of the numeral, then by relation code.
bool bound_less(const Bound &a, const Bound &b) {
    int c = num_cmp(&a.numeral->value, &b.numeral->value);
    if (c != 0) return c < 0;
    return a.code < b.code;
}

// Sorts a bound list and drops every entry equal to the one before it in
// value and code (the first is kept).
void sort_bounds(SatVec<Bound> &list) {
    sat_sort(list.data, list.size, bound_less);
    if (list.size == 0) return;
    int j = 1;
    for (int i = 1; i < list.size; ++i)
        if (bound_less(list[j - 1], list[i])) list[j++] = list[i];
    list.shrink_to(j);
}

struct ObjectPair {
    tb_term *constant;
    tb_term *atom;
};

// The rules on a sorted bound list. For an entry whose code is in `entry`,
// the nearest entry in the direction `scan` (+1 towards larger entries, -1
// towards smaller ones) whose code is in `qualifying` is taken, passing over
// an entry of code `skip_same` with the same value; with `adjacent_same`
// only the neighbouring entry is looked at, and it must have the same value.
// The clause is {not a, a'} when the entry implies the one found, else
// {not a, not a'}.
constexpr unsigned code_bit(int k) { return 1u << (k + 2); }
constexpr unsigned UPPER = code_bit(-2) | code_bit(-1);  // t < c, t <= c
constexpr unsigned LOWER = code_bit(1) | code_bit(2);    // t >= c, t > c
constexpr int NO_SKIP = SL_NO_RELATION;

struct BoundRule {
    unsigned entry;
    int scan;
    unsigned qualifying;
    int skip_same;
    bool adjacent_same;
    bool implies;
};

const BoundRule BOUND_RULES[] = {
    {UPPER, +1, UPPER, NO_SKIP, false, true},                // an upper bound implies the next weaker one
    {LOWER, -1, LOWER, NO_SKIP, false, true},                // a lower bound implies the next weaker one
    {code_bit(-1), +1, LOWER, 1, false, false},              // t <= c excludes t >= c' (c' > c), t > c' (c' >= c)
    {code_bit(-2), +1, LOWER, NO_SKIP, false, false},        // t < c excludes t >= c' and t > c' (c' >= c)
    {code_bit(1), -1, UPPER, -1, false, false},              // t >= c excludes t <= c' (c' < c), t < c' (c' <= c)
    {code_bit(2), -1, UPPER, NO_SKIP, false, false},         // t > c excludes t <= c' and t < c' (c' <= c)
    {code_bit(0), +1, code_bit(1), NO_SKIP, true, true},     // t = c implies t >= c
    {code_bit(0), -1, code_bit(-1), NO_SKIP, true, true},    // t = c implies t <= c
    {code_bit(0), -1, UPPER, -1, false, false},              // t = c excludes smaller upper bounds
    {code_bit(0), +1, UPPER, NO_SKIP, false, true},          // t = c implies larger upper bounds
    {code_bit(0), +1, LOWER, 1, false, false},               // t = c excludes larger lower bounds
    {code_bit(0), -1, LOWER, NO_SKIP, false, true},          // t = c implies smaller lower bounds
};

// An edge u -> target of the difference graph: u - target < length
// (strictness -2) or u - target <= length (strictness -1), holding when
// `lit` is true.
struct Edge {
    int strictness;
    num_value length;  // own copy
    tb_term *target;
    Literal lit;
    tb_term *diff;  // the difference term x - y of the atom
};

// (length, strictness) order of two bounds on one difference.
int compare_bounds(const num_value *len1, int strict1, const num_value *len2, int strict2) {
    int c = num_cmp(len1, len2);
    if (c != 0) return c;
    return strict1 < strict2 ? -1 : strict1 > strict2 ? 1 : 0;
}

// What the learners share: the solver, the clause under construction, its
// validation and addition, and the atom lines of the traces.
class Learner {
public:
    explicit Learner(Solver &s) : s_(s), bank_(s.bank()), n_vars_(s.num_vars()) {}
    Learner(const Learner &) = delete;
    Learner &operator=(const Learner &) = delete;
    ~Learner() { clause_.release(); }

protected:
    // The variable of an atom met as a term, or -1 when it is not the atom
    // of a variable of this solver.
    int var_of(const tb_term *a) const {
        int idx = a->index;
        if (idx < 1 || idx > n_vars_ || tb_term_at(bank_, idx) != a) return -1;
        return idx - 1;
    }
    static Literal pos(int v) { return lit_make(v, false); }
    static Literal neg(int v) { return lit_make(v, true); }

    // Validates (when asked) and adds the clause; false when it is false at
    // the root level.
    bool add(bool math) {
        if (s_.validate_theory_conflicts()) {
            if (math)
                sl_validate_with_math(s_, clause_);
            else
                sl_validate_with_eq(s_, clause_);
        }
        return s_.tl_add_theory_clause(clause_, s_.keep_theory_conflicts(), false);
    }
    bool add2(Literal a, Literal b, bool math) {
        clause_.clear();
        clause_.push(a);
        clause_.push(b);
        return add(math);
    }
    bool add3(Literal a, Literal b, Literal c) {
        clause_.clear();
        clause_.push(a);
        clause_.push(b);
        clause_.push(c);
        return add(true);
    }
    void print_atom_line(const tb_term *atom) {
        std::fprintf(msg_out, "%s", "  ");
        tb_print_term(msg_out, bank_->sig, atom);
        std::fputs("\n", msg_out);
    }

    Solver &s_;
    tb_bank *bank_;
    int n_vars_;
    SatVec<Literal> clause_;
};

// sl_learn's state: term marks, parent lists and the current lists.
class AtomLearner : public Learner {
public:
    explicit AtomLearner(Solver &s) : Learner(s) {
        marks_.grow_to(bank_->count + 1);
        parents_.grow_to(bank_->count + 1);
    }
    ~AtomLearner() {
        marks_.release();
        for (SatVec<tb_term *> &p : parents_) p.release();
        parents_.release();
        stack_.release();
        pairs_.release();
        bounds_.release();
        equalities_.release();
    }

    // Records the parents of every term under an atom, by a depth-first walk
    // that lists a term as a parent of its arguments once all of them are
    // done (one entry per argument occurrence).
    void index_parents() {
        for (int v = 0; v < n_vars_; ++v) {
            tb_term *atom = tb_term_at(bank_, v + 1);
            if (atom == nullptr) continue;
            stack_.push(atom);
            while (!stack_.empty()) {
                tb_term *t = stack_.last();
                if (mark(t) & SL_VISITED) {
                    stack_.pop();
                    continue;
                }
                bool pushed = false;
                for (int k = 0; k < t->arity; ++k) {
                    tb_term *a = t->args[k];
                    if (!(mark(a) & SL_VISITED)) {
                        stack_.push(a);
                        pushed = true;
                    }
                }
                if (pushed) continue;
                stack_.pop();
                mark(t) |= SL_VISITED;
                for (int k = 0; k < t->arity; ++k) parents_[t->args[k]->id].push(t);
            }
        }
    }

    bool learn_object_equalities() {
        for (int v = 0; v < n_vars_; ++v) {
            tb_term *h = tb_term_at(bank_, v + 1);
            if (h == nullptr || (mark(h) & SL_PROCESSED)) continue;
            tb_term *t;
            tb_term *o = object_side(h, &t);
            if (o == nullptr) continue;
            mark(h) |= SL_PROCESSED;
            pairs_.clear();
            pairs_.push(ObjectPair{o, h});
            for (tb_term *j : parents_[t->id]) {
                if (j == h || (mark(j) & SL_PROCESSED) || var_of(j) < 0) continue;
                tb_term *tj;
                tb_term *oj = object_side(j, &tj);
                if (oj != nullptr) pairs_.push(ObjectPair{oj, j});
            }
            for (const ObjectPair &p : pairs_) mark(p.atom) |= SL_PROCESSED;
            sat_sort(pairs_.data, pairs_.size,
                     [](const ObjectPair &a, const ObjectPair &b) { return a.constant->id < b.constant->id; });
            int k = pairs_.size > 0 ? 1 : 0;
            for (int i = 1; i < pairs_.size; ++i)
                if (pairs_[i].constant != pairs_[k - 1].constant) pairs_[k++] = pairs_[i];
            pairs_.shrink_to(k);
            if (output_level > 3 && pairs_.size >= 2) {
                std::fputs("Atom set:\n", msg_out);
                for (const ObjectPair &p : pairs_) print_atom_line(p.atom);
            }
            for (int i = 0; i < pairs_.size; ++i)
                for (int j = i + 1; j < pairs_.size; ++j) {
                    if (!add2(neg(var_of(pairs_[i].atom)), neg(var_of(pairs_[j].atom)), false)) return false;
                    ++object_clauses;
                }
        }
        return true;
    }

    bool learn_bounds() {
        for (int v = 0; v < n_vars_; ++v) {
            tb_term *first = tb_term_at(bank_, v + 1);
            if (first == nullptr || (mark(first) & SL_PROCESSED)) continue;
            mark(first) |= SL_PROCESSED;
            Bound b;
            tb_term *t;
            if (!bound_of(bank_, first, &b, &t)) continue;
            bounds_.clear();
            equalities_.clear();
            bounds_.push(b);
            if (b.code == 0) equalities_.push(b);
            for (tb_term *n : parents_[t->id]) {
                if (n == first || (mark(n) & SL_PROCESSED) || var_of(n) < 0) continue;
                Bound nb;
                tb_term *nt;
                if (!bound_of(bank_, n, &nb, &nt)) continue;
                bounds_.push(nb);
                if (nb.code == 0) equalities_.push(nb);
            }
            for (const Bound &e : bounds_) mark(e.atom) |= SL_PROCESSED;
            sort_bounds(bounds_);
            if (output_level > 3 && bounds_.size >= 2) {
                std::fputs("Atom set:\n", msg_out);
                for (const Bound &e : bounds_) print_atom_line(e.atom);
            }
            sort_bounds(equalities_);
            for (int i = 0; i < equalities_.size; ++i)
                for (int j = i + 1; j < equalities_.size; ++j) {
                    if (!add2(neg(var_of(equalities_[i].atom)), neg(var_of(equalities_[j].atom)), true))
                        return false;
                    ++math_equality_clauses;
                }
            for (int i = 0; i < bounds_.size; ++i)
                for (const BoundRule &r : BOUND_RULES)
                    if (!apply(r, i)) return false;
        }
        return true;
    }

    unsigned object_clauses = 0, math_equality_clauses = 0, inequality_clauses = 0;

private:
    std::uint8_t &mark(const tb_term *t) { return marks_[t->id]; }

    // For a typed equality with exactly one object-constant side: that
    // constant, with the other side in *term. Else null.
    tb_term *object_side(tb_term *a, tb_term **term) const {
        if (a->arity != 2 || !tb_is_eq(bank_, a)) return nullptr;
        bool c0 = tb_is_object_constant(bank_, a->args[0]) != 0;
        bool c1 = tb_is_object_constant(bank_, a->args[1]) != 0;
        if (c0 == c1) return nullptr;
        *term = c0 ? a->args[1] : a->args[0];
        return c0 ? a->args[0] : a->args[1];
    }

    // One rule on entry i of the sorted bound list; false when its clause
    // was false at the root level.
    bool apply(const BoundRule &r, int i) {
        const Bound &e = bounds_[i];
        if (!(r.entry & code_bit(e.code))) return true;
        for (int j = i + r.scan; j >= 0 && j < bounds_.size; j += r.scan) {
            const Bound &f = bounds_[j];
            bool same = same_value(e.numeral, f.numeral);
            bool qualifies = (r.qualifying & code_bit(f.code)) != 0 && !(f.code == r.skip_same && same) &&
                             (!r.adjacent_same || same);
            if (qualifies) {
                int a = var_of(e.atom), b = var_of(f.atom);
                if (!add2(neg(a), r.implies ? pos(b) : neg(b), true)) return false;
                ++inequality_clauses;
                return true;
            }
            if (r.adjacent_same) break;
        }
        return true;
    }

    SatVec<std::uint8_t> marks_;              // per term id
    SatVec<SatVec<tb_term *>> parents_;       // per term id
    SatVec<tb_term *> stack_;
    SatVec<ObjectPair> pairs_;
    SatVec<Bound> bounds_;
    SatVec<Bound> equalities_;
};

// sl_learn_differences' state: the difference atoms and the graph.
class DifferenceLearner : public Learner {
public:
    explicit DifferenceLearner(Solver &s) : Learner(s) {
        num_init(&path_length_);
        num_init(&negated_);
    }
    ~DifferenceLearner() {
        for (SatVec<Edge> &list : edges_) {
            for (Edge &e : list) num_clear(&e.length);
            list.release();
        }
        edges_.release();
        nodes_.release();
        num_clear(&path_length_);
        num_clear(&negated_);
    }

    // The difference atoms in variable order, each with the edges of the
    // atom and of its negation.
    void build_graph() {
        bool printed_header = false;
        for (int v = 0; v < n_vars_; ++v) {
            tb_term *a = tb_term_at(bank_, v + 1);
            if (a == nullptr || relation_kind_or_none(bank_, a) == SL_NO_RELATION) continue;
            bool n0 = is_numeral(bank_, a->args[0]);
            tb_term *c = n0 ? a->args[0] : a->args[1];
            tb_term *q = n0 ? a->args[1] : a->args[0];
            if (!is_numeral(bank_, c) || q->arity != 2 || !tb_is_sub(bank_, q)) continue;
            if (output_level > 3) {
                if (!printed_header) std::fputs("Difference atom set:\n", msg_out);
                printed_header = true;
                print_atom_line(a);
            }
            add_edges(v, a, c, q, n0);
        }
        // Both loops and the trace visit the nodes in increasing id order.
        sat_sort(nodes_.data, nodes_.size, [](int x, int y) { return x < y; });
        if (output_level > 5) print_graph();
    }

    bool learn_binary() {
        for (int u : nodes_) {
            SatVec<Edge> &list = edges_[u];
            if (list.size < 2) continue;
            for (int i = 0; i < list.size; ++i) {
                const Edge &e = list[i];
                if (e.target->id < u) continue;
                for (int j = i + 1; j < list.size; ++j) {
                    const Edge &f = list[j];
                    if (f.target != e.target || f.diff == e.diff) continue;
                    int c = compare_bounds(&e.length, e.strictness, &f.length, f.strictness);
                    if (c <= 0) {
                        if (!add2(lit_neg(e.lit), f.lit, true)) return false;
                        ++binary_clauses;
                    }
                    if (c >= 0) {
                        if (!add2(lit_neg(f.lit), e.lit, true)) return false;
                        ++binary_clauses;
                    }
                }
            }
        }
        return true;
    }

    bool learn_ternary() {
        for (int u : nodes_) {
            SatVec<Edge> &list = edges_[u];
            if (list.size < 2) continue;
            for (int mi = 0; mi < list.size; ++mi) {
                const Edge &m = list[mi];
                if (m.target->id < u) continue;
                for (int ni = 0; ni < list.size; ++ni) {
                    if (ni == mi) continue;
                    const Edge &n = list[ni];
                    int b = n.target->id;
                    if (b < u || b >= edges_.size) continue;
                    for (const Edge &p : edges_[b]) {
                        if (p.target != m.target) continue;
                        int strict = n.strictness == -2 || p.strictness == -2 ? -2 : -1;
                        num_add(&n.length, &p.length, &path_length_);
                        if (compare_bounds(&path_length_, strict, &m.length, m.strictness) > 0) continue;
                        if (!add3(lit_neg(n.lit), lit_neg(p.lit), m.lit)) return false;
                        ++ternary_clauses;
                    }
                }
            }
        }
        return true;
    }

    unsigned binary_clauses = 0, ternary_clauses = 0;

private:
    void push_edge(tb_term *from, tb_term *to, int strictness, const num_value *length, Literal lit,
                   tb_term *diff) {
        if (from->id >= edges_.size) edges_.grow_to(from->id + 1);
        if (to->id >= edges_.size) edges_.grow_to(to->id + 1);
        SatVec<Edge> &list = edges_[from->id];
        if (list.empty()) nodes_.push(from->id);
        Edge e;
        e.strictness = strictness;
        num_init(&e.length);
        num_copy(length, &e.length);
        e.target = to;
        e.lit = lit;
        e.diff = diff;
        list.push(e);
    }

    // The edges of atom `a` (variable v): q rel c with q = x - y, or c rel q
    // when the numeral is on the left (`numeral_first`).
    void add_edges(int v, tb_term *a, tb_term *c, tb_term *q, bool numeral_first) {
        int k = relation_kind(bank_, a);
        if (numeral_first) k = -k;  // c < q is q > c, and so on
        if (k == 0) return;         // an equality adds no edge
        tb_term *x = q->args[0], *y = q->args[1];
        const num_value *len = &c->value;
        num_neg(len, &negated_);
        switch (k) {
        case -2:  // x - y < c; negation y - x <= -c
            push_edge(x, y, -2, len, pos(v), q);
            push_edge(y, x, -1, &negated_, neg(v), q);
            break;
        case -1:  // x - y <= c; negation y - x < -c
            push_edge(x, y, -1, len, pos(v), q);
            push_edge(y, x, -2, &negated_, neg(v), q);
            break;
        case 2:  // y - x < -c; negation x - y <= c
            push_edge(y, x, -2, &negated_, pos(v), q);
            push_edge(x, y, -1, len, neg(v), q);
            break;
        case 1:  // y - x <= -c; negation x - y < c
            push_edge(y, x, -1, &negated_, pos(v), q);
            push_edge(x, y, -2, len, neg(v), q);
            break;
        default: msg_internal(SL_MODULE, 1392, "Should not happen");
        }
    }

    void print_graph() {
        std::fputs("Difference graph:\n", msg_out);
        for (int u : nodes_) {
            tb_term *from = tb_term_by_id(bank_, u);
            for (const Edge &e : edges_[u]) {
                std::fputs("  From ", msg_out);
                tb_print_term(msg_out, bank_->sig, from);
                std::fputs(" to ", msg_out);
                tb_print_term(msg_out, bank_->sig, e.target);
                std::fputs(" of length ", msg_out);
                std::fputs(e.strictness == -2 ? "<" : "<=", msg_out);
                num_print(msg_out, &e.length);
                std::fputs(" because ", msg_out);
                s_.print_literal(msg_out, e.lit);
                std::fputs("\n", msg_out);
            }
        }
        msg_flush(msg_out);
    }

    SatVec<SatVec<Edge>> edges_;  // per term id, up to the largest node id
    SatVec<int> nodes_;           // ids of the nodes with edges
    num_value path_length_, negated_;
};

// The literal-set form of the traces: {lit,lit,...}, each "!" for a negated
// literal, the atom and "@" its level.
void print_literal_set(Solver &s, FILE *out, const ts_literal_set *set) {
    std::fputs("{", out);
    for (int k = 0; k < set->count; ++k) {
        if (k > 0) std::fputs(",", out);
        solver_literal a = ts_literal_at(set, k);
        Literal p = solver_to_literal(a);
        s.print_literal(out, p);
        int v = lit_var(p);
        std::fprintf(out, "@%d", v < s.num_vars() ? s.level_of(v) : -1);
    }
    std::fputs("}", out);
}

void validate(Solver &s, const SatVec<Literal> &clause, int kind_index) {
    const char *kind = ts_solver_names[kind_index];
    ts_solver *ts = s.make_theory_solver(kind);
    if (ts == nullptr)
        msg_error(QN_EXIT_INTERNAL, "Static learning: no %s can be made to validate a clause", kind);
    ts_literal_set *set = vec_new();
    for (Literal p : clause) ts_literal_push(set, literal_to_solver(lit_neg(p)));
    if (set->count > 0) ts_assign(ts, set);
    ts_conflict_list *tmp = vec_new();
    // Only an established "consistent" (1) disproves the clause; a solver that
    // could not decide (2) leaves it standing.
    if (IsConsistentComplete(ts, tmp) == 1) {
        msg_begin_fatal();
        std::fputs("TL: static learning: not a conflict: ", msg_err);
        print_literal_set(s, msg_err, set);
        std::fputs("\n", msg_err);
        msg_error(QN_EXIT_INTERNAL, "Conflict set validation failed");
    }
    ts_conflict_list_clear(tmp);
    vec_free(tmp);
    vec_free(set);
    ts_destroy(ts);
}

}  // namespace

void sl_validate_with_eq(Solver &s, const SatVec<Literal> &clause) { validate(s, clause, TS_EQ_SOLVER); }

void sl_validate_with_math(Solver &s, const SatVec<Literal> &clause) { validate(s, clause, TS_MATH_SOLVER); }

bool sl_learn(Solver &s) {
    if (output_level > 3) std::fputs("Performing static learning...\n", msg_out);
    AtomLearner learner(s);
    learner.index_parents();
    bool ok = learner.learn_object_equalities() && learner.learn_bounds();
    if (ok) {
        if (output_level > 3) std::fputs("Done\n", msg_out);
        if (output_level > 1) {
            std::fprintf(msg_out,
                         "Static learning added %u clauses because of mutually exclusive object equalities of "
                         "form t = o\n",
                         learner.object_clauses);
            std::fprintf(msg_out,
                         "Static learning added %u clauses because of mutually exclusive math equalities of "
                         "form t = c\n",
                         learner.math_equality_clauses);
            std::fprintf(msg_out, "Static learning added %u clauses because of math inequalities of form t ~ c\n",
                         learner.inequality_clauses);
            msg_flush(msg_out);
        }
    } else if (output_level > 1) {
        std::fputs("Static learning found a conflict\n", msg_out);
        msg_flush(msg_out);
    }
    return ok;
}

bool sl_learn_differences(Solver &s) {
    DifferenceLearner learner(s);
    learner.build_graph();
    bool ok = learner.learn_binary() && learner.learn_ternary();
    if (output_level > 1) {
        std::fprintf(msg_out,
                     "Static learning added %u binary clauses because of difference constraints of form x - y ~ "
                     "c\n",
                     learner.binary_clauses);
        std::fprintf(msg_out,
                     "Static learning added %u ternary clauses because of difference constraints of form x - y ~ "
                     "c\n",
                     learner.ternary_clauses);
        if (!ok) std::fputs("Static learning found a conflict\n", msg_out);
        msg_flush(msg_out);
    }
    return ok;
}
