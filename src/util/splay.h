// Top-down splay trees (Sleator and Tarjan's simple top-down splaying).
//
// splay_tree: a set of opaque items ordered by a caller-supplied three-way
// comparator, passed to every operation. The tree is its root pointer, held
// by the owner. splay_str: a map from text keys (own copies, strcmp order)
// to two integer values. Nodes come from the block pool; no operation
// recurses, so deep trees are safe.
#pragma once

#include <cstdint>

#include "vec.h"

typedef int (*splay_cmp)(const void *a, const void *b);

struct splay_node {
    void *item;
    splay_node *left;
    splay_node *right;
};

splay_node *splay_splay(splay_node *root, const void *key, splay_cmp cmp);
// Inserts the item; returns null when inserted, else the equal item present.
void *splay_insert(splay_node **root, void *item, splay_cmp cmp);
splay_node *splay_insert_node(splay_node **root, splay_node *node, splay_cmp cmp);
splay_node *splay_find(splay_node **root, const void *key, splay_cmp cmp);
splay_node *splay_peek(splay_node *root, const void *key, splay_cmp cmp);
splay_node *splay_remove_node(splay_node **root, const void *key, splay_cmp cmp);
void *splay_delete(splay_node **root, const void *key, splay_cmp cmp);
void *splay_delete_root(splay_node **root, splay_cmp cmp);
void splay_merge(splay_node **dest, splay_node *source, splay_cmp cmp);
void splay_free_all(splay_node *root, void (*fn)(void *item));
void splay_noop(void *item);
// Compares two words as unsigned numbers.
int splay_cmp_int(const void *a, const void *b);

// In-order iteration with an explicit stack.
struct splay_iter {
    vec *stack;
};
splay_iter *splay_iter_new(splay_node *root);
splay_node *splay_iter_next(splay_iter *it);
void splay_iter_free(splay_iter *it);

struct splay_str_node {
    char *key;
    long value;
    long value2;
    splay_str_node *left;
    splay_str_node *right;
};

splay_str_node *splay_str_splay(splay_str_node *root, const char *key);
// Returns the new node, or null when the key exists (map unchanged).
splay_str_node *splay_str_insert(splay_str_node **root, const char *key, long value, long value2);
splay_str_node *splay_str_insert_node(splay_str_node **root, splay_str_node *node);
splay_str_node *splay_str_find(splay_str_node **root, const char *key);
splay_str_node *splay_str_remove_node(splay_str_node **root, const char *key);
int splay_str_delete(splay_str_node **root, const char *key);
splay_str_node *splay_str_new_node();
void splay_str_free(splay_str_node *root);
