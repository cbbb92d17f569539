/*
 * Implements both kinds of splay tree with shared templates: splay_generic, insert_generic and
 * remove_generic take a lambda that compares the sought key with a node, calling the caller's
 * splay_cmp or strcmp. Insert, remove and find splay the key to the root first and then relink
 * around it, so each may change *root even on a miss; peek only walks the tree. Whole-tree walks
 * (merge, freeing, iteration) use an explicit vec stack.
 */
#include "splay.h"

#include <cstdlib>
#include <cstring>

// One top-down splay for both node kinds: Node has item-like access through
// Cmp, which compares the key with a node.
template <typename Node, typename Cmp>
static Node *splay_generic(Node *t, Cmp cmp_key) {
    if (!t) return t;
    // header collects the side trees: header.right becomes the root of L (nodes below the key) and
    // header.left the root of R (nodes above), while l and r are the ends where the next node is
    // linked. Example: splaying for 1 in the chain 3, left 2, left 1 rotates 2 above 3, links 2
    // into R, stops at 1, and returns 1 with right child 2, whose right child is 3.
    Node header;
    header.left = header.right = nullptr;
    Node *l = &header, *r = &header;
    for (;;) {
        int c = cmp_key(t);
        if (c < 0) {
            if (!t->left) break;
            if (cmp_key(t->left) < 0) {
                Node *y = t->left;
                t->left = y->right;
                y->right = t;
                t = y;
                if (!t->left) break;
            }
            r->left = t;  // link into R as its new leftmost node
            r = t;
            t = t->left;
        } else if (c > 0) {
            if (!t->right) break;
            if (cmp_key(t->right) > 0) {
                Node *y = t->right;
                t->right = y->left;
                y->left = t;
                t = y;
                if (!t->right) break;
            }
            l->right = t;  // link into L as its new rightmost node
            l = t;
            t = t->right;
        } else {
            break;
        }
    }
    // t is the node where the search stopped, either equal to the key or next to it in order; its
    // subtrees go to the inner ends of L and R, which then become its children.
    l->right = t->left;
    r->left = t->right;
    t->left = header.right;
    t->right = header.left;
    return t;
}

template <typename Node, typename Cmp>
static Node *insert_generic(Node **root, Node *n, Cmp cmp_key) {
    if (!*root) {
        n->left = n->right = nullptr;
        *root = n;
        return nullptr;
    }
    Node *t = splay_generic(*root, cmp_key);
    *root = t;
    int c = cmp_key(t);
    // On a duplicate the tree is only splayed: n stays unlinked and the equal node is returned.
    if (c == 0) return t;
    // When the key is below t, n takes t's left subtree and gets t as its right child, which keeps
    // the in-order sequence.
    if (c < 0) {
        n->left = t->left;
        n->right = t;
        t->left = nullptr;
    } else {
        n->right = t->right;
        n->left = t;
        t->right = nullptr;
    }
    *root = n;
    return nullptr;
}

template <typename Node, typename Cmp>
static Node *remove_generic(Node **root, Cmp cmp_key) {
    if (!*root) return nullptr;
    Node *t = splay_generic(*root, cmp_key);
    *root = t;
    if (cmp_key(t) != 0) return nullptr;
    Node *nr;
    if (t->left) {
        // Every key in t->left is below the key, so splaying that subtree for the key brings up
        // its largest node, which has no right child to lose.
        nr = splay_generic(t->left, cmp_key);
        nr->right = t->right;
    } else {
        nr = t->right;
    }
    *root = nr;
    t->left = t->right = nullptr;
    return t;
}

splay_node *splay_splay(splay_node *root, const void *key, splay_cmp cmp) {
    return splay_generic(root, [&](splay_node *n) { return cmp(key, n->item); });
}

splay_node *splay_insert_node(splay_node **root, splay_node *node, splay_cmp cmp) {
    const void *key = node->item;
    return insert_generic(root, node, [&](splay_node *n) { return cmp(key, n->item); });
}

void *splay_insert(splay_node **root, void *item, splay_cmp cmp) {
    // The node is made before the search because insert_generic links it in; on a duplicate it
    // goes straight back to the pool.
    splay_node *n = static_cast<splay_node *>(pool_alloc(sizeof(splay_node)));
    n->item = item;
    n->left = n->right = nullptr;
    splay_node *old = splay_insert_node(root, n, cmp);
    if (!old) return nullptr;
    pool_free(n, sizeof(splay_node));
    return old->item;
}

splay_node *splay_find(splay_node **root, const void *key, splay_cmp cmp) {
    if (!*root) return nullptr;
    *root = splay_splay(*root, key, cmp);
    return cmp(key, (*root)->item) == 0 ? *root : nullptr;
}

// A plain binary search: the tree's shape and the caller's root are left as they are.
splay_node *splay_peek(splay_node *root, const void *key, splay_cmp cmp) {
    while (root) {
        int c = cmp(key, root->item);
        if (c == 0) return root;
        root = c < 0 ? root->left : root->right;
    }
    return nullptr;
}

splay_node *splay_remove_node(splay_node **root, const void *key, splay_cmp cmp) {
    return remove_generic(root, [&](splay_node *n) { return cmp(key, n->item); });
}

void *splay_delete(splay_node **root, const void *key, splay_cmp cmp) {
    splay_node *n = splay_remove_node(root, key, cmp);
    if (!n) return nullptr;
    void *item = n->item;
    pool_free(n, sizeof(splay_node));
    return item;
}

void *splay_delete_root(splay_node **root, splay_cmp cmp) {
    if (!*root) return nullptr;
    return splay_delete(root, (*root)->item, cmp);
}

void splay_merge(splay_node **dest, splay_node *source, splay_cmp cmp) {
    if (!source) return;
    vec *stack = vec_new();
    vec_push(stack, source);
    while (stack->count > 0) {
        splay_node *n = static_cast<splay_node *>(vec_pop(stack));
        if (n->left) vec_push(stack, n->left);
        if (n->right) vec_push(stack, n->right);
        // The children are already on the stack, and insert_node relinks the node into dest.
        // source is consumed: each node either joins dest or, when equal to an item already there,
        // goes back to the pool.
        n->left = n->right = nullptr;
        if (splay_insert_node(dest, n, cmp)) pool_free(n, sizeof(splay_node));
    }
    vec_free(stack);
}

void splay_free_all(splay_node *root, void (*fn)(void *item)) {
    if (!root) return;
    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        splay_node *n = static_cast<splay_node *>(vec_pop(stack));
        if (n->left) vec_push(stack, n->left);
        if (n->right) vec_push(stack, n->right);
        // fn sees each item once, in no set order, before its node goes back to the pool.
        fn(n->item);
        pool_free(n, sizeof(splay_node));
    }
    vec_free(stack);
}

void splay_noop(void *) {}

int splay_cmp_int(const void *a, const void *b) {
    std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a);
    std::uintptr_t y = reinterpret_cast<std::uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

static void push_left_chain(vec *stack, splay_node *n) {
    for (; n; n = n->left) vec_push(stack, n);
}

// The stack holds pointers into the tree's current shape, so the tree must stay unchanged,
// splaying included, until the iterator is freed.
splay_iter *splay_iter_new(splay_node *root) {
    splay_iter *it = static_cast<splay_iter *>(pool_alloc(sizeof(splay_iter)));
    it->stack = vec_new();
    push_left_chain(it->stack, root);
    return it;
}

splay_node *splay_iter_next(splay_iter *it) {
    if (it->stack->count == 0) return nullptr;
    splay_node *n = static_cast<splay_node *>(vec_pop(it->stack));
    // The popped node is the smallest not yet returned, and the left chain of its right subtree
    // holds the next ones, so nodes come out in ascending order.
    push_left_chain(it->stack, n->right);
    return n;
}

void splay_iter_free(splay_iter *it) {
    vec_free(it->stack);
    pool_free(it, sizeof(splay_iter));
}

splay_str_node *splay_str_splay(splay_str_node *root, const char *key) {
    return splay_generic(root, [&](splay_str_node *n) { return std::strcmp(key, n->key); });
}

splay_str_node *splay_str_insert_node(splay_str_node **root, splay_str_node *node) {
    const char *key = node->key;
    return insert_generic(root, node,
                          [&](splay_str_node *n) { return std::strcmp(key, n->key); });
}

splay_str_node *splay_str_new_node() {
    splay_str_node *n = static_cast<splay_str_node *>(pool_alloc(sizeof(splay_str_node)));
    n->key = nullptr;
    n->value = n->value2 = 0;
    n->left = n->right = nullptr;
    return n;
}

splay_str_node *splay_str_insert(splay_str_node **root, const char *key, long value,
                                 long value2) {
    splay_str_node *n = splay_str_new_node();
    // The key is copied, and the copy is freed with free() when the insert finds the key present,
    // on delete, and in splay_str_free.
    n->key = pool_xstrdup(key);
    n->value = value;
    n->value2 = value2;
    if (!splay_str_insert_node(root, n)) return n;
    std::free(n->key);
    pool_free(n, sizeof(splay_str_node));
    return nullptr;
}

splay_str_node *splay_str_find(splay_str_node **root, const char *key) {
    if (!*root) return nullptr;
    *root = splay_str_splay(*root, key);
    return std::strcmp(key, (*root)->key) == 0 ? *root : nullptr;
}

splay_str_node *splay_str_remove_node(splay_str_node **root, const char *key) {
    return remove_generic(root, [&](splay_str_node *n) { return std::strcmp(key, n->key); });
}

int splay_str_delete(splay_str_node **root, const char *key) {
    splay_str_node *n = splay_str_remove_node(root, key);
    if (!n) return 0;
    std::free(n->key);
    pool_free(n, sizeof(splay_str_node));
    return 1;
}

void splay_str_free(splay_str_node *root) {
    if (!root) return;
    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        splay_str_node *n = static_cast<splay_str_node *>(vec_pop(stack));
        if (n->left) vec_push(stack, n->left);
        if (n->right) vec_push(stack, n->right);
        std::free(n->key);
        pool_free(n, sizeof(splay_str_node));
    }
    vec_free(stack);
}
