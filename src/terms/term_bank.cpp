// Term nodes, interning through the unique table, the index table, the
// orders on terms and the mark-and-sweep facility.
#include "terms/term_bank.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terms/term_print.h"
#include "util/msg.h"
#include "util/pool.h"

namespace {

constexpr int INDEX_TABLE_CELLS = 1024;
constexpr std::size_t INITIAL_BUCKETS = 1024;
constexpr int INITIAL_BY_ID = 1024;

tb_term **new_args(int arity) {
    if (arity <= 0) return nullptr;
    return static_cast<tb_term **>(pool_alloc(sizeof(tb_term *) * (std::size_t)arity));
}

void free_args(tb_term **args, int arity) {
    if (args) pool_free(args, sizeof(tb_term *) * (std::size_t)arity);
}

// Node storage. A large input makes millions of nodes, and one system
// allocation per node (and another for its arguments) was a large share of
// reading and translating it. So a node of arity up to INLINE_ARGS is one
// block with its argument array right after the node, and the blocks of each
// arity are carved from slabs of SLAB_BYTES and recycled through a free list
// of that arity. Slabs live as long as the process (a list of them keeps them
// reachable). Nodes of a larger arity take a block of arity 0 and their
// arguments from the pool. Under AddressSanitizer every node is its own
// allocation, so that the sanitizer still sees each one.
constexpr int INLINE_ARGS = 4;
constexpr std::size_t SLAB_BYTES = 64 * 1024;
constexpr std::size_t SLAB_HEADER = 16;
static_assert(SLAB_HEADER % alignof(tb_term) == 0 && sizeof(tb_term) % alignof(tb_term *) == 0,
              "carved nodes and their inline arguments stay aligned");

struct node_slabs {
    void *free_blocks[INLINE_ARGS + 1];
    void *slabs;  // linked through their first word
};
node_slabs node_store;

std::size_t node_bytes(int inline_args) {
    return sizeof(tb_term) + sizeof(tb_term *) * (std::size_t)inline_args;
}

void *node_block(int inline_args) {
#if defined(__SANITIZE_ADDRESS__)
    return pool_xmalloc(node_bytes(inline_args));
#else
    void *&head = node_store.free_blocks[inline_args];
    if (void *b = head) {
        head = *static_cast<void **>(b);
        return b;
    }
    std::size_t bytes = node_bytes(inline_args);
    std::size_t n = (SLAB_BYTES - SLAB_HEADER) / bytes;
    char *slab = static_cast<char *>(pool_xmalloc(SLAB_BYTES));
    *reinterpret_cast<void **>(slab) = node_store.slabs;
    node_store.slabs = slab;
    char *first = slab + SLAB_HEADER;
    // Linked so that the blocks are handed out in address order.
    for (std::size_t i = n - 1; i >= 1; --i) {
        void *b = first + i * bytes;
        *static_cast<void **>(b) = head;
        head = b;
    }
    return first;
#endif
}

void free_node_block(void *b, int inline_args) {
#if defined(__SANITIZE_ADDRESS__)
    (void)inline_args;
    std::free(b);
#else
    void *&head = node_store.free_blocks[inline_args];
    *static_cast<void **>(b) = head;
    head = b;
#endif
}

// Releases the storage of node `t` (not its numeral or set).
void free_node(tb_term *t) {
    if (t->arity <= INLINE_ARGS) {
        free_node_block(t, t->arity < 0 ? 0 : t->arity);
    } else {
        free_args(t->args, t->arity);
        free_node_block(t, 0);
    }
}

inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

// Copies the tree under `t` node by node as tb_copy_node does, each node
// when the walk first reaches it; a copy whose arguments are all in place
// goes through `finish` (which returns the node to use in its place) before
// it becomes an argument of its parent's copy. So `finish` sees the nodes
// bottom-up, the arguments of a node in order. Returns the finished copy of
// `t`. Iterative: the depth of the tree does not matter.
template <class Finish>
tb_term *copy_bottom_up(const tb_term *t, Finish finish) {
    struct frame {
        const tb_term *source;
        tb_term *copy;
        int next;
    };
    std::vector<frame> stack;
    stack.push_back({t, tb_copy_node(t), 0});
    for (;;) {
        frame &f = stack.back();
        if (f.next < f.source->arity) {
            const tb_term *child = f.source->args[f.next];
            stack.push_back({child, tb_copy_node(child), 0});
            continue;
        }
        tb_term *done = finish(f.copy);
        stack.pop_back();
        if (stack.empty()) return done;
        frame &parent = stack.back();
        parent.copy->args[parent.next++] = done;
    }
}

void mix_mpz(std::uint64_t &h, const mpz_t z) {
    h = mix(h, (std::uint64_t)(std::int64_t)mpz_sgn(z));
    std::size_t n = mpz_size(z);
    for (std::size_t i = 0; i < n; ++i) h = mix(h, (std::uint64_t)mpz_getlimbn(z, (mp_size_t)i));
}

// Structural hash: the numeral's type and exact value, or the symbol, the
// arity and the ids of the (interned) arguments. Never depends on addresses.
std::uint64_t term_hash(const tb_term *t) {
    std::uint64_t h = 0x2545F4914F6CDD1DULL;
    if (t->flags & TB_NUMERAL) {
        h = mix(h, 1 + (std::uint64_t)t->value.type);
        mix_mpz(h, mpq_numref(t->value.q));
        mix_mpz(h, mpq_denref(t->value.q));
    } else {
        h = mix(h, (std::uint64_t)(std::uint32_t)t->symbol);
        h = mix(h, (std::uint64_t)(std::uint32_t)t->arity);
        for (int i = 0; i < t->arity; ++i) h = mix(h, (std::uint64_t)(std::uint32_t)t->args[i]->id);
    }
    return h ^ (h >> 32);
}

bool same_structure(const tb_term *a, const tb_term *b) {
    bool na = (a->flags & TB_NUMERAL) != 0;
    if (na != ((b->flags & TB_NUMERAL) != 0)) return false;
    if (na) return a->value.type == b->value.type && mpq_equal(a->value.q, b->value.q);
    if (a->symbol != b->symbol || a->arity != b->arity) return false;
    for (int i = 0; i < a->arity; ++i)
        if (a->args[i] != b->args[i]) return false;
    return true;
}

void grow_buckets(tb_bank *bank) {
    std::size_t count = bank->bucket_count * 2;
    tb_term **buckets = static_cast<tb_term **>(pool_xmalloc(sizeof(tb_term *) * count));
    std::memset(buckets, 0, sizeof(tb_term *) * count);
    // Rehash in id order so that chains have a reproducible order.
    for (int id = 1; id <= bank->count; ++id) {
        tb_term *t = bank->by_id[id];
        if (!t || !(t->flags & TB_INTERNED)) continue;
        std::size_t slot = t->hash & (count - 1);
        t->hash_next = buckets[slot];
        buckets[slot] = t;
    }
    std::free(bank->buckets);
    bank->buckets = buckets;
    bank->bucket_count = count;
}

// Unlinks `t` from its bucket; returns whether it was there.
bool unlink_term(tb_bank *bank, tb_term *t) {
    tb_term **link = &bank->buckets[t->hash & (bank->bucket_count - 1)];
    while (*link) {
        if (*link == t) {
            *link = t->hash_next;
            t->hash_next = nullptr;
            --bank->live;
            return true;
        }
        link = &(*link)->hash_next;
    }
    return false;
}

}  // namespace

// ---- Nodes ---------------------------------------------------------------

tb_term *tb_new_term(int symbol, int arity, std::uint32_t flags) {
    tb_term *t;
    if (arity <= INLINE_ARGS) {
        t = static_cast<tb_term *>(node_block(arity < 0 ? 0 : arity));
        t->args = arity > 0 ? reinterpret_cast<tb_term **>(t + 1) : nullptr;
    } else {
        t = static_cast<tb_term *>(node_block(0));
        t->args = new_args(arity);
    }
    t->symbol = symbol;
    t->arity = arity;
    for (int i = 0; i < arity; ++i) t->args[i] = nullptr;
    t->flags = flags;
    if (flags & TB_NUMERAL) num_init(&t->value);
    t->id = 0;
    t->index = 0;
    t->size = 0;
    t->user = nullptr;
    t->rule = nullptr;
    t->set = nullptr;
    t->hash_next = nullptr;
    t->hash = 0;
    return t;
}

tb_term *tb_make_term(int symbol, int arity, std::uint32_t flags, ...) {
    tb_term *t = tb_new_term(symbol, arity, flags);
    va_list ap;
    va_start(ap, flags);
    for (int i = 0; i < arity; ++i) t->args[i] = va_arg(ap, tb_term *);
    va_end(ap);
    return t;
}

tb_term *tb_make_term_args(int symbol, int arity, std::uint32_t flags, tb_term *const *args) {
    tb_term *t = tb_new_term(symbol, arity, flags);
    for (int i = 0; i < arity; ++i) t->args[i] = args[i];
    return t;
}

tb_term *tb_copy_node(const tb_term *t) {
    tb_term *c = tb_make_term_args(t->symbol, t->arity, t->flags & ~TB_INTERNED, t->args);
    if (t->flags & TB_NUMERAL) num_copy(&t->value, &c->value);
    return c;
}

tb_term *tb_copy_tree(const tb_term *t) {
    return copy_bottom_up(t, [](tb_term *copy) { return copy; });
}

void tb_free_term(tb_term *t) {
    if (t->set) splay_free_all(t->set, splay_noop);
    if (t->flags & TB_NUMERAL) num_clear(&t->value);
    free_node(t);
}

void tb_free_tree(tb_term *t) {
    if (t->flags & TB_INTERNED) return;
    std::vector<tb_term *> stack{t};
    while (!stack.empty()) {
        tb_term *n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->arity; ++i) {
            tb_term *a = n->args[i];
            if (a && !(a->flags & TB_INTERNED)) stack.push_back(a);
        }
        if (n->flags & TB_NUMERAL) num_clear(&n->value);
        free_node(n);
    }
}

// ---- The bank -------------------------------------------------------------

tb_bank *tb_bank_new(signature *sig) {
    tb_bank *bank = static_cast<tb_bank *>(pool_alloc(sizeof(tb_bank)));
    bank->count = 0;
    bank->table = ivec_new(INDEX_TABLE_CELLS, 0);
    bank->mark = TB_MARK;
    bank->sig = sig;
    bank->bucket_count = INITIAL_BUCKETS;
    bank->buckets = static_cast<tb_term **>(pool_xmalloc(sizeof(tb_term *) * INITIAL_BUCKETS));
    std::memset(bank->buckets, 0, sizeof(tb_term *) * INITIAL_BUCKETS);
    bank->live = 0;
    bank->by_id_capacity = INITIAL_BY_ID;
    bank->by_id = static_cast<tb_term **>(pool_xmalloc(sizeof(tb_term *) * INITIAL_BY_ID));
    std::memset(bank->by_id, 0, sizeof(tb_term *) * INITIAL_BY_ID);
    bank->error_hook = nullptr;
    return bank;
}

void tb_bank_free(tb_bank *bank) {
    ivec_free(bank->table);
    for (int id = 1; id <= bank->count; ++id)
        if (bank->by_id[id]) tb_free_term(bank->by_id[id]);
    std::free(bank->by_id);
    std::free(bank->buckets);
    pool_free(bank, sizeof(tb_bank));
}

void tb_bank_free_all(tb_bank *bank) {
    signature *sig = bank->sig;
    tb_bank_free(bank);
    sig_free(sig);
}

tb_term *tb_unique_find(tb_bank *bank, const tb_term *n) {
    std::uint64_t h = term_hash(n);
    for (tb_term *e = bank->buckets[h & (bank->bucket_count - 1)]; e; e = e->hash_next)
        if (e->hash == h && same_structure(e, n)) return e;
    return nullptr;
}

tb_term *tb_intern(tb_bank *bank, tb_term *n) {
    if (n->flags & TB_INTERNED)
        msg_internal("terms/term_bank", __LINE__, "Term %d interned twice", n->id);
    std::uint64_t h = term_hash(n);
    std::size_t slot = h & (bank->bucket_count - 1);
    for (tb_term *e = bank->buckets[slot]; e; e = e->hash_next) {
        if (e->hash == h && same_structure(e, n)) {
            tb_free_term(n);
            return e;
        }
    }
    n->hash = h;
    n->hash_next = bank->buckets[slot];
    bank->buckets[slot] = n;
    ++bank->live;

    n->flags = (n->flags & ~TB_MARK) | TB_INTERNED | bank->mark;
    n->id = ++bank->count;
    n->index = 0;
    if (n->id >= bank->by_id_capacity) {
        int old = bank->by_id_capacity;
        bank->by_id_capacity *= 2;
        bank->by_id = static_cast<tb_term **>(
            pool_xrealloc(bank->by_id, sizeof(tb_term *) * (std::size_t)bank->by_id_capacity));
        std::memset(bank->by_id + old, 0,
                    sizeof(tb_term *) * (std::size_t)(bank->by_id_capacity - old));
    }
    bank->by_id[n->id] = n;

    // Sizes wrap in 32 bits.
    std::uint32_t size;
    if (n->flags & TB_NUMERAL) {
        size = 1;
    } else if (sig_flags(bank->sig, n->symbol) & SIG_OBJECT_CONSTANT) {
        size = 2;
    } else {
        size = 4;
        for (int i = 0; i < n->arity; ++i) size += (std::uint32_t)n->args[i]->size;
    }
    n->size = (int)size;

    if (bank->live > bank->bucket_count) grow_buckets(bank);
    return n;
}

tb_term *tb_intern_copy(tb_bank *bank, const tb_term *t) {
    return copy_bottom_up(t, [bank](tb_term *copy) { return tb_intern(bank, copy); });
}

int tb_all_terms(const tb_bank *bank, vec *out) {
    int n = 0;
    for (int id = 1; id <= bank->count; ++id) {
        tb_term *t = bank->by_id[id];
        if (t) {
            vec_push(out, t);
            ++n;
        }
    }
    return n;
}

int tb_unique_remove(tb_bank *bank, tb_term *t) {
    if (!(t->flags & TB_INTERNED) || !unlink_term(bank, t)) return 0;
    t->flags &= ~TB_INTERNED;
    if (t->id > 0 && t->id <= bank->count && bank->by_id[t->id] == t) bank->by_id[t->id] = nullptr;
    if (t->index > 0 && t->index < bank->table->size && tb_term_at(bank, t->index) == t)
        ivec_set(bank->table, t->index, 0);
    return 1;
}

void tb_unique_remove_free(tb_bank *bank, tb_term *t) {
    if (tb_unique_remove(bank, t)) tb_free_term(t);
}

// ---- Orders -----------------------------------------------------------------

int tb_compare(const tb_term *a, const tb_term *b) {
    bool na = (a->flags & TB_NUMERAL) != 0;
    bool nb = (b->flags & TB_NUMERAL) != 0;
    if (na != nb) return na ? 1 : -1;
    if (na) {
        if (a->value.type != b->value.type) return a->value.type < b->value.type ? -1 : 1;
        int c = mpq_cmp(a->value.q, b->value.q);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a->symbol != b->symbol) return a->symbol < b->symbol ? -1 : 1;
    if (a->arity != b->arity) return a->arity < b->arity ? -1 : 1;
    for (int i = 0; i < a->arity; ++i) {
        int ia = a->args[i]->id, ib = b->args[i]->id;
        if (ia != ib) return ia < ib ? -1 : 1;
    }
    return 0;
}

namespace {

// Size, symbol and arity of two distinct nodes; 0 when they agree.
int order_header(const tb_term *a, const tb_term *b) {
    if (a->size != b->size) return a->size < b->size ? -1 : 1;
    if (a->symbol != b->symbol) return a->symbol < b->symbol ? -1 : 1;
    if (a->arity != b->arity) return a->arity < b->arity ? -1 : 1;
    return 0;
}

}  // namespace

int tb_order(const tb_term *a, const tb_term *b) {
    // Lexicographic: the first difference found depth-first decides, and two
    // distinct nodes whose headers and arguments all agree differ by id.
    if (a == b) return 0;
    if (int c = order_header(a, b)) return c;
    struct frame {
        const tb_term *a, *b;
        int next;
    };
    std::vector<frame> stack;
    stack.push_back({a, b, 0});
    for (;;) {
        frame &f = stack.back();
        if (f.next < f.a->arity) {
            const tb_term *x = f.a->args[f.next];
            const tb_term *y = f.b->args[f.next];
            ++f.next;
            if (x == y) continue;
            if (int c = order_header(x, y)) return c;
            stack.push_back({x, y, 0});
            continue;
        }
        return f.a->id < f.b->id ? -1 : f.a->id > f.b->id ? 1 : 0;
    }
}

int tb_cmp_id(const void *a, const void *b) {
    int x = (*static_cast<tb_term *const *>(a))->id;
    int y = (*static_cast<tb_term *const *>(b))->id;
    return x < y ? -1 : x > y ? 1 : 0;
}

int tb_cmp_index(const void *a, const void *b) {
    int x = (*static_cast<tb_term *const *>(a))->index;
    int y = (*static_cast<tb_term *const *>(b))->index;
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---- The index table ----------------------------------------------------------

void tb_set_index(tb_bank *bank, tb_term *t, int index) {
    ivec_set(bank->table, index, reinterpret_cast<ivec_cell>(t));
    t->index = index;
}

void tb_clear_index(tb_bank *bank, const tb_term *t) {
    if (t->flags & TB_ATOM) ivec_set(bank->table, t->index, 0);
}

void tb_dump_table(FILE *out, tb_bank *bank) {
    for (int i = 1; i < bank->table->size; ++i) {
        tb_term *t = reinterpret_cast<tb_term *>(bank->table->data[i]);
        if (!t) continue;
        std::fprintf(out, "%4d : ", t->index);
        tb_print_term(out, bank->sig, t);
        std::fputc('\n', out);
    }
}

// ---- Marking and sweeping --------------------------------------------------------

void tb_mark_from(tb_bank *bank, tb_term *t) {
    std::vector<tb_term *> stack;
    auto visit = [&](tb_term *n) {
        if (n && (n->flags & TB_MARK) == bank->mark) {
            n->flags ^= TB_MARK;
            stack.push_back(n);
        }
    };
    visit(t);
    while (!stack.empty()) {
        tb_term *n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->arity; ++i) visit(n->args[i]);
        visit(n->rule);
    }
}

void tb_mark_table(tb_bank *bank) {
    for (int i = 1; i < bank->table->size; ++i) {
        tb_term *t = reinterpret_cast<tb_term *>(bank->table->data[i]);
        if (t) tb_mark_from(bank, t);
    }
}

int tb_sweep(tb_bank *bank) {
    int freed = 0;
    for (int id = 1; id <= bank->count; ++id) {
        tb_term *t = bank->by_id[id];
        if (!t || (t->flags & TB_MARK) != bank->mark) continue;
        tb_unique_remove(bank, t);
        tb_free_term(t);
        ++freed;
    }
    bank->mark ^= TB_MARK;
    return freed;
}
