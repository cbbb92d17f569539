// Congruence closure: nodes, lookup table, use lists, merging and backtracking.
#include "eq/cc_closure.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/msg.h"
#include "util/pool.h"

// ---- Undo trails ------------------------------------------------------------

UndoTrail *cc_trail_new() {
    // An initial capacity of 256 writes; cc_trail_grow doubles it when full.
    UndoTrail *t = static_cast<UndoTrail *>(pool_alloc(sizeof(UndoTrail)));
    t->capacity = 256;
    t->count = 0;
    t->items = static_cast<UndoTrail::entry *>(pool_xmalloc(sizeof(UndoTrail::entry) * (std::size_t)t->capacity));
    return t;
}

void cc_trail_free(UndoTrail *t) {
    std::free(t->items);
    pool_free(t, sizeof(UndoTrail));
}

void cc_trail_grow(UndoTrail *t) {
    // Stops the program rather than letting the doubled int capacity overflow.
    if (t->capacity > INT_MAX / 2) msg_fatal("Out of Memory", QN_EXIT_USAGE);
    t->capacity *= 2;
    t->items = static_cast<UndoTrail::entry *>(
        pool_xrealloc(t->items, sizeof(UndoTrail::entry) * (std::size_t)t->capacity));
}

// Restores newest first, so an address written several times above `height` ends with its oldest
// logged value.
int cc_trail_undo(UndoTrail *t, int height) {
    int undone = 0;
    while (t->count > height) {
        const UndoTrail::entry &e = t->items[--t->count];
        // The low tag bit picks the width of the write, and the tag is masked off to get the real
        // address.
        if (e.addr & 1u)
            *reinterpret_cast<int *>(e.addr & ~static_cast<std::uintptr_t>(1)) = static_cast<int>(e.old);
        else
            *reinterpret_cast<void **>(e.addr) = reinterpret_cast<void *>(e.old);
        ++undone;
    }
    return undone;
}

// ---- Lookup table -------------------------------------------------------------

namespace {

// Packs (a, b) into one 64-bit key, multiplies it by a fixed constant and folds in the high bits.
// The mask keeps the result below capacity, which must be a power of 2.
std::size_t lookup_home(const CcLookupTable *t, int a, int b) {
    std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
                        static_cast<std::uint32_t>(b);
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(key ^ (key >> 29)) & (t->capacity - 1);
}

// The slot of key (a, b), or the free slot that ends its probe run.
std::size_t lookup_slot(const CcLookupTable *t, int a, int b) {
    // The probe always ends, because cc_lookup_set keeps the table at most half full.
    std::size_t i = lookup_home(t, a, b);
    for (;;) {
        const CcLookupEntry *e = t->slots[i];
        if (e == nullptr || (e->a == a && e->b == b)) return i;
        i = (i + 1) & (t->capacity - 1);
    }
}

void lookup_resize(CcLookupTable *t, std::size_t capacity) {
    CcLookupEntry **old = t->slots;
    std::size_t old_capacity = t->capacity;
    t->slots = static_cast<CcLookupEntry **>(pool_xmalloc(sizeof(CcLookupEntry *) * capacity));
    for (std::size_t i = 0; i < capacity; ++i) t->slots[i] = nullptr;
    t->capacity = capacity;
    // Reinserts each old entry. The keys are distinct, so lookup_slot lands on a free slot.
    for (std::size_t i = 0; i < old_capacity; ++i)
        if (old[i] != nullptr) t->slots[lookup_slot(t, old[i]->a, old[i]->b)] = old[i];
    std::free(old);
}

// Removes the entry in slot i and moves later members of its probe run
// back, so that every key stays reachable from its home slot.
void lookup_erase_slot(CcLookupTable *t, std::size_t i) {
    // Backward-shift deletion: empty slots are never left inside a probe run, so lookup_slot's
    // stop at null stays correct.
    std::size_t mask = t->capacity - 1, gap = i;
    for (std::size_t j = (i + 1) & mask; t->slots[j] != nullptr; j = (j + 1) & mask) {
        std::size_t h = lookup_home(t, t->slots[j]->a, t->slots[j]->b);
        // slots[j] may fill the gap unless its home lies in (gap, j].
        bool between = gap <= j ? (h > gap && h <= j) : (h > gap || h <= j);
        if (!between) {
            t->slots[gap] = t->slots[j];
            gap = j;
        }
    }
    t->slots[gap] = nullptr;
}

}  // namespace

CcLookupTable *cc_lookup_new() {
    CcLookupTable *t = static_cast<CcLookupTable *>(pool_alloc(sizeof(CcLookupTable)));
    t->entries = vec_new();
    t->trail = cc_trail_new();
    t->slots = nullptr;
    t->capacity = 0;
    // Starts with 64 slots.
    lookup_resize(t, 64);
    return t;
}

void cc_lookup_free(CcLookupTable *t) {
    for (int i = 0; i < t->entries->count; ++i) pool_free(t->entries->items[i], sizeof(CcLookupEntry));
    vec_free(t->entries);
    cc_trail_free(t->trail);
    std::free(t->slots);
    pool_free(t, sizeof(CcLookupTable));
}

// Returns null when the probe ends on a free slot.
CcLookupEntry *cc_lookup_find(CcLookupTable *t, int a, int b) { return t->slots[lookup_slot(t, a, b)]; }

CcLookupEntry *cc_lookup_set(CcLookupTable *t, int a, int b, int c, int eq) {
    std::size_t i = lookup_slot(t, a, b);
    CcLookupEntry *e = t->slots[i];
    // A new key starts with c and eq set to 0. The logged writes below are undone by the trail,
    // and the entry itself is removed by the entry count.
    if (!e) {
        e = static_cast<CcLookupEntry *>(pool_alloc(sizeof(CcLookupEntry)));
        *e = CcLookupEntry{a, b, 0, 0};
        vec_push(t->entries, e);
        // At most half full: probe runs stay short.
        if (static_cast<std::size_t>(t->entries->count) * 2 > t->capacity) {
            // A resize moves the entries, so the free slot for (a, b) is found again.
            lookup_resize(t, t->capacity * 2);
            i = lookup_slot(t, a, b);
        }
        t->slots[i] = e;
    }
    cc_trail_int(t->trail, &e->c, c);
    cc_trail_int(t->trail, &e->eq, eq);
    return e;
}

// Undoes the logged c and eq writes first, then removes entries created after the saved count,
// newest first, so each probe run closes correctly.
void cc_lookup_backtrack(CcLookupTable *t, int count, int trail_height) {
    cc_trail_undo(t->trail, trail_height);
    while (t->entries->count > count) {
        CcLookupEntry *e = static_cast<CcLookupEntry *>(vec_pop(t->entries));
        lookup_erase_slot(t, lookup_slot(t, e->a, e->b));
        pool_free(e, sizeof(CcLookupEntry));
    }
}

// ---- Use lists ----------------------------------------------------------------

CcUseLists *cc_uselists_new() {
    CcUseLists *u = static_cast<CcUseLists *>(pool_alloc(sizeof(CcUseLists)));
    u->cells = vec_new();
    u->trail = cc_trail_new();
    return u;
}

void cc_uselists_free(CcUseLists *u) {
    // With count 0, every cell is freed.
    cc_uselists_backtrack(u, 0, 0);
    vec_free(u->cells);
    cc_trail_free(u->trail);
    pool_free(u, sizeof(CcUseLists));
}

CcUseCell *cc_uselist_cell(CcUseLists *u, int eq) {
    CcUseCell *c = static_cast<CcUseCell *>(pool_alloc(sizeof(CcUseCell)));
    c->eq = eq;
    c->next = nullptr;
    vec_push(u->cells, c);
    return c;
}

void cc_uselist_push(CcUseLists *u, CcUseCell **head, CcUseCell *cell) {
    // Logs `next` before `head`, so undoing restores the head first and then the cell's old link.
    cc_trail_ptr(u->trail, &cell->next, *head);
    cc_trail_ptr(u->trail, head, cell);
}

CcUseCell *cc_uselist_pop(CcUseLists *u, CcUseCell **head) {
    CcUseCell *first = *head;
    // Requires a non-empty list; *head must not be null.
    cc_trail_ptr(u->trail, head, first->next);
    cc_trail_ptr(u->trail, &first->next, static_cast<CcUseCell *>(nullptr));
    return first;
}

// After the undo, cells created beyond `count` are no longer linked from any head, so they can be
// freed.
void cc_uselists_backtrack(CcUseLists *u, int count, int trail_height) {
    cc_trail_undo(u->trail, trail_height);
    while (u->cells->count > count) pool_free(vec_pop(u->cells), sizeof(CcUseCell));
}

// ---- The closure ----------------------------------------------------------------

static int numeral_value_cmp(const void *a, const void *b) {
    return num_cmp(static_cast<const num_value *>(a), static_cast<const num_value *>(b));
}

// Equations derived by congruence carry two reasons and never enter the
// equation stack: the merge that consumes them frees them.
static bool is_derived(const CcEquation *e) { return e->reason2 != 0; }

// A record on the equation stack that the closure owns.
static bool closure_owned(const CcEquation *e) { return e->lit_source == 0 && e->lhs.b == 0; }

// Equations on the pending stack are merged by propagate, newest first.
static void push_pending(CongruenceClosure *cc, CcEquation *e) { vec_push(cc->pending, e); }

static int propagate(CongruenceClosure *cc);

CongruenceClosure *cc_create(CurryFlattening *f) {
    CongruenceClosure *cc = static_cast<CongruenceClosure *>(pool_alloc(sizeof(CongruenceClosure)));
    cc->flattening = f;
    int n = cc_node_count(f);
    // Nodes 1..n index directly; entry 0 stays as an unused singleton.
    cc->node_count = n + 1;
    cc->nodes = static_cast<CcNode *>(pool_xmalloc(sizeof(CcNode) * (std::size_t)cc->node_count));
    cc->numbers = static_cast<num_value *>(pool_xmalloc(sizeof(num_value) * (std::size_t)cc->node_count));
    cc->number_ready = static_cast<unsigned char *>(pool_xmalloc((std::size_t)cc->node_count));
    std::memset(cc->number_ready, 0, (std::size_t)cc->node_count);
    cc->fresh = static_cast<tb_term **>(pool_xmalloc(sizeof(tb_term *) * (std::size_t)cc->node_count));
    cc->numeral_values = nullptr;
    signature *in = f->input->sig;
    for (int i = 0; i < cc->node_count; ++i) {
        CcNode &node = cc->nodes[i];
        // Each node starts as its own class of size 1, which is rep -1, and as a single-node proof
        // tree.
        node.rep = -1;
        node.use = nullptr;
        node.next = 0;
        node.proof_parent = -1;
        node.label1 = 0;
        node.label2 = 0;
        node.cached_root = 0;
        node.timestamp = 0;
        node.distinguished = 0;
        node.has_numeral = 0;
        node.proof_rep = -1;
        node.highest_node = 0;
        node.touched = 0;
        cc->fresh[i] = nullptr;
        if (i == 0) continue;
        tb_term *t = cc_node_input(f, i);
        if (!t) continue;
        // A node is interpreted when its input term's symbol is an object constant or the term is
        // a numeral.
        node.distinguished = (sig_flags(in, t->symbol) & SIG_OBJECT_CONSTANT) ? 1 : 0;
        if (t->flags & TB_NUMERAL) {
            node.has_numeral = 1;
            // cc_number initialises the slot before num_copy writes into it. The splay tree keys
            // the numerals by value.
            num_copy(&t->value, cc_number(cc, i));
            splay_insert(&cc->numeral_values, &cc->numbers[i], numeral_value_cmp);
        }
    }
    cc->conflict[0] = cc->conflict[1] = 0;
    cc->touched = vec_new();
    cc->touched_cursor = 0;
    cc->equations = vec_new();
    // Index 0 is a null placeholder, so a reason of 0 means none, and the asserted equations get
    // indexes from 1.
    vec_push(cc->equations, nullptr);
    cc->pending = vec_new();
    cc->lookup = cc_lookup_new();
    cc->uses = cc_uselists_new();
    cc->trail = cc_trail_new();
    cc->reset = vec_new();
    cc->pairs = vec_new();
    cc->path = vec_new();
    cc->stamp = 0;
    // Each rule is registered or merged through the same path as any later assertion.
    for (int i = 0; i < f->rules->count; ++i) cc_assert(cc, static_cast<CcEquation *>(f->rules->items[i]));
    // The rules are never undone.
    cc_commit(cc);
    return cc;
}

void cc_destroy(CongruenceClosure *cc) {
    cc_trail_free(cc->trail);
    cc_uselists_free(cc->uses);
    cc_lookup_free(cc->lookup);
    vec_free(cc->pending);
    vec_free(cc->touched);
    splay_free_all(cc->numeral_values, splay_noop);
    for (int i = 0; i < cc->node_count; ++i)
        if (cc->number_ready[i]) num_clear(&cc->numbers[i]);
    std::free(cc->numbers);
    std::free(cc->number_ready);
    std::free(cc->fresh);
    std::free(cc->nodes);
    // Stops at 1, leaving the null placeholder. Records that fail closure_owned are left to their
    // owners.
    while (cc->equations->count > 1) {
        CcEquation *e = static_cast<CcEquation *>(vec_pop(cc->equations));
        if (closure_owned(e)) cc_equation_free(e);
    }
    vec_free(cc->equations);
    vec_free(cc->reset);
    vec_free(cc->pairs);
    vec_free(cc->path);
    pool_free(cc, sizeof(CongruenceClosure));
}

static CcEquation *equation_at(const CongruenceClosure *cc, int k) {
    return static_cast<CcEquation *>(cc->equations->items[k]);
}

// The equation's stack index becomes its reason1. reason2 = 0 marks it as asserted rather than
// derived.
int cc_assert(CongruenceClosure *cc, CcEquation *e) {
    int k = cc->equations->count;
    e->reason1 = k;
    e->reason2 = 0;
    vec_push(cc->equations, e);
    // A constant equation (no second argument) is merged at once.
    if (e->lhs.b == 0) {
        push_pending(cc, e);
        return propagate(cc);
    }
    int c = e->rhs.a;
    // Applications are keyed by the current representatives of both arguments.
    int ra = cc_rep(cc, e->lhs.a), rb = cc_rep(cc, e->lhs.b), rc = cc_rep(cc, c);
    CcLookupEntry *entry = cc_lookup_find(cc->lookup, ra, rb);
    // First application with these argument classes: it registers the entry and adds a use cell
    // under each argument representative, once when both are the same class.
    if (!entry) {
        cc_lookup_set(cc->lookup, ra, rb, c, k);
        cc_uselist_push(cc->uses, &cc->nodes[ra].use, cc_uselist_cell(cc->uses, k));
        if (rb != ra) cc_uselist_push(cc->uses, &cc->nodes[rb].use, cc_uselist_cell(cc->uses, k));
        return 1;
    }
    // Already congruent with a known result: nothing to merge.
    if (cc_rep(cc, entry->c) == rc) return 1;
    // Derived equation between the two results, justified by this application and the registered
    // one.
    CcEquation *d = cc_constant_equation(entry->c, c);
    cc_add_reason(d, k);
    cc_add_reason(d, entry->eq);
    push_pending(cc, d);
    return propagate(cc);
}

// Merges the class of representative `a` into the class of representative
// `b` (class lists, representatives, touched list), then moves a's use list.
static void merge_classes(CongruenceClosure *cc, int a, int b) {
    CcNode *nodes = cc->nodes;
    // Read before the loop below overwrites rep of a. For example, sizes 2 and 3 give -2 + -3 =
    // -5.
    int size = nodes[a].rep + nodes[b].rep;  // minus the sum of both sizes
    int w = a;
    while (w != 0) {
        int following = nodes[w].next;
        // The touched flag keeps a node from being listed twice before it is consumed.
        if (!nodes[w].touched) {
            vec_push(cc->touched, reinterpret_cast<void *>(static_cast<std::intptr_t>(w)));
            cc_trail_int(cc->trail, &nodes[w].touched, 1);
        }
        // Points each member of a at b and splices it right after b in b's class list.
        cc_trail_int(cc->trail, &nodes[w].rep, b);
        cc_trail_int(cc->trail, &nodes[w].next, nodes[b].next);
        cc_trail_int(cc->trail, &nodes[b].next, w);
        w = following;
    }
    cc_trail_int(cc->trail, &nodes[b].rep, size);

    // Each application using class a is re-keyed with the new representatives. If its new key
    // already has a result in another class, congruence yields a derived equation.
    while (nodes[a].use) {
        CcUseCell *cell = cc_uselist_pop(cc->uses, &nodes[a].use);
        int k = cell->eq;
        const CcEquation *e = equation_at(cc, k);
        int c1 = e->rhs.a;
        int ra1 = cc_rep(cc, e->lhs.a), rb1 = cc_rep(cc, e->lhs.b);
        CcLookupEntry *entry = cc_lookup_find(cc->lookup, ra1, rb1);
        if (entry && cc_rep(cc, entry->c) != cc_rep(cc, c1)) {
            CcEquation *d = cc_constant_equation(c1, entry->c);
            cc_add_reason(d, k);
            cc_add_reason(d, entry->eq);
            push_pending(cc, d);
        }
        // Overwrites or creates the entry for the new key with this application.
        cc_lookup_set(cc->lookup, ra1, rb1, c1, k);
        cc_uselist_push(cc->uses, &nodes[b].use, cell);
    }
}

// Drains the pending stack, newest first.
static int propagate(CongruenceClosure *cc) {
    int result = 1;
    CcNode *nodes = cc->nodes;
    while (cc->pending->count > 0) {
        CcEquation *e = static_cast<CcEquation *>(vec_pop(cc->pending));
        int x = e->lhs.a, y = e->rhs.a;
        int rx = cc_rep(cc, x), ry = cc_rep(cc, y);
        // An equation whose sides are already one class, or any equation once a conflict is
        // recorded, is dropped. Only derived records are freed here.
        if (rx == ry || cc_has_conflict(cc)) {
            if (is_derived(e)) cc_equation_free(e);
            continue;
        }
        int ix = cc_interpreted(cc, rx), iy = cc_interpreted(cc, ry);
        // Two interpreted classes conflict. The pair is logged and the merge still proceeds.
        if (ix && iy) {
            cc_trail_int(cc->trail, &cc->conflict[0], rx);
            cc_trail_int(cc->trail, &cc->conflict[1], ry);
            result = 0;
        }
        // The surviving class: the interpreted one when exactly one is, else
        // the larger one, and y's on equal sizes.
        bool y_survives;
        if (ix != iy)
            y_survives = iy != 0;
        else
            y_survives = -nodes[ry].rep >= -nodes[rx].rep;
        int a = y_survives ? rx : ry;
        int b = y_survives ? ry : rx;
        int u = y_survives ? x : y;
        int v = y_survives ? y : x;
        // The edge joins the original sides x and y, not their representatives.
        cc_add_proof_edge(cc, u, v, e->reason1, e->reason2);
        // The derived record is freed after the edge has copied its reasons and before
        // merge_classes pushes new ones.
        if (is_derived(e)) cc_equation_free(e);
        merge_classes(cc, a, b);
    }
    return result;
}

int cc_next_touched(CongruenceClosure *cc) {
    if (cc->touched_cursor == cc->touched->count) return 0;
    int g = static_cast<int>(reinterpret_cast<std::intptr_t>(cc->touched->items[cc->touched_cursor]));
    cc->touched_cursor++;
    // A logged clear, so a later merge can list the node again, and backtracking restores the
    // flag.
    cc_trail_int(cc->trail, &cc->nodes[g].touched, 0);
    return g;
}

int cc_equation_value(const CongruenceClosure *cc, const CcEquation *e) {
    // Different classes give 2 even when both are interpreted; cc_known_different handles that
    // case.
    if (cc_rep(cc, e->lhs.a) == cc_rep(cc, e->rhs.a)) return e->disequality ? 0 : 1;
    return 2;
}

int cc_known_different(const CongruenceClosure *cc, const CcEquation *e) {
    int rl = cc_rep(cc, e->lhs.a), rr = cc_rep(cc, e->rhs.a);
    return rl != rr && cc_interpreted(cc, rl) && cc_interpreted(cc, rr) ? 1 : 0;
}

CcSavedState cc_save(const CongruenceClosure *cc) {
    return CcSavedState{cc->equations->count, cc->lookup->entries->count, cc->lookup->trail->count,
                        cc->uses->cells->count, cc->uses->trail->count, cc->touched->count,
                        cc->touched_cursor, cc->trail->count};
}

// Only the trail heights are reset. The counts of entries, cells and equations stay.
void cc_commit(CongruenceClosure *cc) {
    cc->trail->count = 0;
    cc->lookup->trail->count = 0;
    cc->uses->trail->count = 0;
}

void cc_backtrack(CongruenceClosure *cc, int equations, int lookup_entries, int lookup_trail,
                  int use_cells, int use_trail, int touched, int touched_cursor, int trail) {
    // The closure's trail comes first, then the use lists and the lookup table, each undoing its
    // trail before freeing its newer cells or entries.
    cc_trail_undo(cc->trail, trail);
    cc_uselists_backtrack(cc->uses, use_cells, use_trail);
    cc_lookup_backtrack(cc->lookup, lookup_entries, lookup_trail);
    // Records that fail closure_owned stay with their owners; only the stack references are
    // dropped.
    while (cc->equations->count > equations) {
        CcEquation *e = static_cast<CcEquation *>(vec_pop(cc->equations));
        if (closure_owned(e)) cc_equation_free(e);
    }
    vec_set_count(cc->touched, touched);
    cc->touched_cursor = touched_cursor;
}

// Sets the value to the integer 0 and marks it ready.
num_value *cc_number_slow(CongruenceClosure *cc, int node) {
    num_init(&cc->numbers[node]);
    cc->number_ready[node] = 1;
    return &cc->numbers[node];
}

// ---- Printing ---------------------------------------------------------------------

static void print_node(FILE *out, const CongruenceClosure *cc, int node) {
    tb_term *t = cc_node_input(cc->flattening, node);
    if (t)
        tb_print_term_raw(out, cc->flattening->input->sig, t);
    else
        std::fprintf(out, "[%ld]", (long)node);
}

void cc_print_classes(FILE *out, const CongruenceClosure *cc) {
    std::fputs("# Current equivalence classes\n", out);
    for (int r = 1; r < cc->node_count; ++r) {
        // rep >= 0 marks a non-representative.
        if (cc->nodes[r].rep >= 0) continue;
        tb_term *t = cc_node_input(cc->flattening, r);
        if (!t || (t->flags & TB_ATOM)) continue;
        std::fputs("Representant ", out);
        print_node(out, cc, r);
        std::fputs(":{ ", out);
        // Starts after r, which heads the line, so only the other members are listed.
        for (int w = cc->nodes[r].next, first = 1; w != 0; w = cc->nodes[w].next, first = 0) {
            if (!first) std::fputs(" ; ", out);
            print_node(out, cc, w);
        }
        std::fputs("}\n", out);
    }
}

void cc_print_class_encoded(FILE *out, const CongruenceClosure *cc, int rep) {
    std::fprintf(out, "Representant %ld: { ", (long)rep);
    // Starts at rep itself, so the representative is printed first.
    for (int w = rep; w != 0; w = cc->nodes[w].next) std::fprintf(out, "%ld ", (long)w);
    std::fputs("}\n", out);
}

void cc_print_classes_encoded(FILE *out, const CongruenceClosure *cc) {
    std::fputs("# Current equivalence classes (encoded)\n", out);
    for (int r = 1; r < cc->node_count; ++r)
        if (cc->nodes[r].rep < 0) cc_print_class_encoded(out, cc, r);
}
