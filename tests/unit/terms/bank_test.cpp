// The term bank: hash-consing, ids, sizes, the index table, copies across
// banks, orders, marking and sweeping, and walks over very deep terms.
#include "fixture.h"

#include <vector>

TEST_F(TermsTest, EqualStructuresAreOneNodeAndIdsGrowFromTheLeaves) {
    int count = bank->count;
    tb_term *sum = tb_mk_add(bank, x, y);
    EXPECT_EQ(bank->count, count + 1);
    // Building the same symbol over the same arguments by hand and interning it returns the
    // existing node, so the term count stays one above where it started.
    tb_term *again = tb_intern(bank, tb_make_term(sum->symbol, 2, 0, x, y));
    EXPECT_EQ(again, sum);
    EXPECT_EQ(bank->count, count + 1);

    tb_term *one = num("1");
    tb_term *product = tb_mk_mul(bank, sum, one);
    EXPECT_GT(product->id, sum->id);
    EXPECT_GT(product->id, one->id);
    EXPECT_GT(sum->id, x->id);
    EXPECT_GT(sum->id, y->id);
    EXPECT_TRUE(product->flags & TB_INTERNED);
    EXPECT_EQ(tb_term_by_id(bank, product->id), product);

    // Ids have no gaps, and every term reports itself once, in id order.
    vec *all = vec_new();
    // tb_all_terms returns as many terms as bank->count, and term i of the vector has id i + 1, so
    // ids run from 1 with no gaps.
    EXPECT_EQ(tb_all_terms(bank, all), bank->count);
    for (int i = 0; i < all->count; ++i)
        EXPECT_EQ(static_cast<tb_term *>(all->items[i])->id, i + 1);
    vec_free(all);
}

TEST_F(TermsTest, NumeralsAreKeyedByTypeAndExactValue) {
    tb_term *int1 = num("1");
    tb_term *real1 = num("1.0");
    EXPECT_NE(int1, real1);
    EXPECT_NE(int1->id, real1->id);
    EXPECT_EQ(sig_term_type(sig, int1), TB_INT);
    EXPECT_EQ(sig_term_type(sig, real1), TB_REAL);
    // Numerals are keyed by exact value, so 0.5 and 2/4 are one node; 1 and 1.0 differ only by
    // type and are still two nodes.
    EXPECT_EQ(num("0.5"), num("2/4"));
    EXPECT_EQ(tb_mk_int(bank, 1), int1);
    // A real is made from the integer's value, and the next check shows that the integer node's
    // own value keeps its type.
    EXPECT_EQ(tb_mk_real(bank, &int1->value), real1);
    EXPECT_EQ(int1->value.type, TB_INT);  // the source number is unchanged
    EXPECT_EQ(tb_compare(int1, x), 1);
    EXPECT_EQ(tb_compare(x, int1), -1);
    EXPECT_LT(tb_compare(int1, real1), 0);
    EXPECT_LT(tb_compare(num("1/3"), num("1/2")), 0);
}

// The asserted sizes fit a binary node adding 4 to its arguments' sizes, counting a shared
// argument once per occurrence: x + x is 4 + 4 + 4 = 12, and (x + x) * (x + x) is 12 + 12 + 4 =
// 28.
TEST_F(TermsTest, SizesCountSharedSubtermsOncePerOccurrence) {
    EXPECT_EQ(num("7")->size, 1);
    EXPECT_EQ(x->size, 4);
    EXPECT_EQ(a->size, 2);
    EXPECT_EQ(tb_mk_add(bank, x, y)->size, 12);
    tb_term *xx = tb_mk_add(bank, x, x);
    EXPECT_EQ(xx->size, 12);
    EXPECT_EQ(tb_mk_mul(bank, xx, xx)->size, 28);
    EXPECT_EQ(tb_mk_eq(bank, a, o1)->size, 4 + 2 + 4);
}

TEST_F(TermsTest, FirstInterningFixesTheFlags) {
    int f = sig_declare(sig, "g", 1, SIG_FUNCTION, TB_INT);
    tb_term *plain = tb_intern(bank, tb_make_term(f, 1, 0, x));
    // The second interning finds the node already made without TB_ATOM, so the flag passed here is
    // dropped.
    tb_term *flagged = tb_intern(bank, tb_make_term(f, 1, TB_ATOM, x));
    EXPECT_EQ(flagged, plain);
    EXPECT_FALSE(plain->flags & TB_ATOM);
    // A freshly interned term carries the bank's current mark bit.
    EXPECT_EQ(plain->flags & TB_MARK, bank->mark);
}

TEST_F(TermsTest, IndexTableMapsAtomNumbersToTerms) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    tb_dump_table(out, bank);
    std::fflush(out);
    // With no atom indexed, the dump writes nothing at all.
    EXPECT_EQ(size, 0u);  // no atoms yet

    EXPECT_EQ(bank->table->size, 1024);
    // The table starts at 1024 slots; looking up slot 5000 grows it to 8192 and finds nothing
    // there.
    EXPECT_EQ(tb_term_at(bank, 5000), nullptr);
    EXPECT_EQ(bank->table->size, 8192);

    tb_term *lt = tb_mk_lt(bank, x, y);
    tb_set_index(bank, lt, 1);
    tb_set_index(bank, p, 2);
    tb_set_index(bank, q, 9000);
    EXPECT_EQ(tb_index(lt), 1);
    EXPECT_EQ(tb_term_at(bank, 2), p);
    EXPECT_EQ(tb_term_at(bank, 9000), q);
    tb_dump_table(out, bank);
    std::fclose(out);
    // Indices are right-aligned to the width of the largest one (4 digits for 9000), and slots
    // with no term are skipped.
    EXPECT_EQ(std::string(buffer, size), "   1 : (x < y)\n   2 : p\n9000 : q\n");
    std::free(buffer);

    tb_clear_index(bank, p);  // not an atom: nothing happens
    EXPECT_EQ(tb_term_at(bank, 2), p);
    // Clearing an atom's index empties its slot in the table.
    tb_clear_index(bank, lt);
    EXPECT_EQ(tb_term_at(bank, 1), nullptr);
}

TEST_F(TermsTest, InternCopyCarriesStructureAcrossBanks) {
    // A second bank over its own signature, as the equality solver keeps.
    signature *other_sig = sig_new();
    int at = sig_declare(other_sig, "@", 2, SIG_FUNCTION, 0);
    int fx = sig_declare(other_sig, "x", 0, SIG_THEORY_VAR, 0);
    tb_bank *other = tb_bank_new(other_sig);
    tb_term *three = num("3");
    tb_term *c3 = tb_intern_copy(other, three);
    EXPECT_NE(c3, three);
    // Each bank numbers its own terms from 1, so the first copy into the empty bank gets id 1, and
    // copying again returns the same node.
    EXPECT_EQ(c3->id, 1);
    EXPECT_EQ(num_cmp(&c3->value, &three->value), 0);
    EXPECT_EQ(c3->value.type, TB_INT);
    EXPECT_EQ(tb_intern_copy(other, three), c3);

    // An uninterned tree "@"(x, 3) is interned bottom-up; the caller's
    // nodes stay untouched and are the caller's to free.
    tb_term *leaf = tb_new_term(fx, 0, 0);
    tb_term *tree = tb_make_term(at, 2, 0, leaf, three);
    tb_term *app = tb_intern_copy(other, tree);
    EXPECT_EQ(app->args[1], c3);
    EXPECT_EQ(app->args[0]->id, 2);
    EXPECT_EQ(app->id, 3);
    EXPECT_EQ(tree->args[0], leaf);
    EXPECT_EQ(tree->id, 0);
    tree->args[1] = nullptr;  // `three` belongs to the first bank
    tb_free_tree(tree);

    // The copy is a new, uninterned tree whose arguments are new nodes too, yet interning it gives
    // back the same node, app.
    tb_term *copy = tb_copy_tree(app);
    EXPECT_FALSE(copy->flags & TB_INTERNED);
    EXPECT_NE(copy->args[1], c3);
    EXPECT_EQ(tb_intern_copy(other, copy), app);
    tb_free_tree(copy);
    tb_bank_free_all(other);
}

TEST_F(TermsTest, RebuildKeepsTheOperatorWithoutFolding) {
    tb_term *conj = tb_mk_and(bank, p, q);
    tb_term *truth = tb_mk_true(bank);
    tb_term *args[2] = {truth, q};
    // tb_rebuild keeps "and" even with true as an argument and does not fold it away.
    tb_term *rebuilt = tb_rebuild(bank, conj, args);
    EXPECT_EQ(rebuilt->symbol, conj->symbol);
    EXPECT_EQ(rebuilt->args[0], truth);
    tb_term *same[2] = {conj->args[0], conj->args[1]};
    int count = bank->count;
    // With unchanged arguments the original term comes back and no node is made.
    EXPECT_EQ(tb_rebuild(bank, conj, same), conj);
    EXPECT_EQ(bank->count, count);
    tb_term *lt = tb_mk_lt(bank, x, y);
    tb_term *swapped[2] = {y, x};
    // The rebuilt comparison keeps the atom flag of the term it was rebuilt from.
    EXPECT_TRUE(tb_rebuild(bank, lt, swapped)->flags & TB_ATOM);
    tb_term *half = num("0.5");
    // A numeral has no arguments, so passing none returns it as it is.
    EXPECT_EQ(tb_rebuild(bank, half, nullptr), half);
}

TEST_F(TermsTest, TotalOrderBySizeSymbolArgumentsThenId) {
    tb_term *xy = tb_mk_add(bank, x, y);
    tb_term *xr = tb_mk_lt(bank, x, y);
    EXPECT_EQ(tb_order(xy, xy), 0);
    EXPECT_LT(tb_order(x, xy), 0);  // smaller size first
    EXPECT_GT(tb_order(xy, x), 0);
    EXPECT_LT(tb_order(xr, xy), 0);  // equal sizes: "<(Int,Int)" precedes "+(Int,Int)"
    tb_term *f1 = tb_mk_add(bank, xy, x);
    tb_term *f2 = tb_mk_add(bank, xy, y);
    // f1 and f2 differ only in their second argument, so they order the same way that x and y do.
    EXPECT_EQ(tb_order(f1, f2), tb_order(x, y));
    EXPECT_EQ(tb_order(x, y), -tb_order(y, x));

    vec *v = vec_new();
    vec_push(v, f2);
    vec_push(v, x);
    vec_push(v, f1);
    // Sorted by id: x is older than both sums, and f1 was made before f2.
    vec_sort(v, tb_cmp_id);
    EXPECT_EQ(v->items[0], x);
    EXPECT_EQ(v->items[1], f1);
    vec_free(v);
}

TEST_F(TermsTest, SweepFreesWhatTheMarkingWalkDidNotReach) {
    tb_term *keep = tb_mk_and(bank, p, q);
    tb_set_index(bank, keep, 1);
    tb_term *drop = tb_mk_lt(bank, x, y);
    int drop_id = drop->id;
    tb_term *loose = tb_mk_add(bank, x, y);
    loose->rule = tb_mk_mul(bank, x, y);  // reached only through the rule link
    int r_id = r->id;  // r is never reached: the sweep frees it
    // keep is reached through the index table, loose through the walk, and loose's product through
    // its rule link; drop and r are reached by neither.
    tb_mark_table(bank);
    tb_mark_from(bank, loose);
    int live_before = (int)bank->live;
    int freed = tb_sweep(bank);
    // The sweep flips the bank's mark back to 0, and live drops by exactly the count the sweep
    // returns.
    EXPECT_EQ(bank->mark, 0u);
    EXPECT_EQ((int)bank->live, live_before - freed);
    EXPECT_EQ(tb_term_by_id(bank, drop_id), nullptr);
    EXPECT_EQ(tb_term_by_id(bank, keep->id), keep);
    EXPECT_EQ(tb_term_at(bank, 1), keep);
    EXPECT_NE(tb_term_by_id(bank, loose->rule->id), nullptr);
    EXPECT_EQ(tb_term_by_id(bank, x->id), x);
    EXPECT_EQ(tb_term_by_id(bank, r_id), nullptr);
    // The rule link is cleared so that loose no longer points at its product.
    loose->rule = nullptr;
    // A rebuilt term gets a new id; ids are never reused.
    tb_term *again = tb_mk_lt(bank, x, y);
    EXPECT_EQ(again->id, bank->count);
    EXPECT_GT(again->id, drop_id);
}

TEST_F(TermsTest, UniqueTableSurvivesGrowth) {
    std::vector<tb_term *> made;
    for (int i = 0; i < 5000; ++i) made.push_back(tb_mk_int(bank, i));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(tb_mk_int(bank, i), made[(size_t)i]);
    // 5000 numerals force the bucket array to grow to at least 4096 buckets, and every one is
    // still found afterwards.
    EXPECT_GE(bank->bucket_count, 4096u);
    // A hand-built numeral with the same value finds the interned node, since lookup goes by
    // content.
    tb_term *probe = tb_new_term(0, 0, TB_NUMERAL);
    num_set_int(&probe->value, 4321);
    EXPECT_EQ(tb_unique_find(bank, probe), made[4321]);
    tb_unique_remove_free(bank, made[4321]);
    EXPECT_EQ(tb_unique_find(bank, probe), nullptr);
    tb_free_term(probe);
    // After removal, the same value makes a new node with a fresh id.
    EXPECT_NE(tb_mk_int(bank, 4321)->id, 0);
}

// Terms thousands of levels deep (word circuits reach such depths) must be
// copied, interned, compared, printed and dumped without deep recursion.
TEST_F(TermsTest, DeepTermsAreWalkedWithoutRecursion) {
    // Both chains are 100000 levels deep, so a recursive walk would go 100000 calls deep.
    const int depth = 100000;
    tb_term *chain = x;
    tb_term *other = x;
    for (int i = 0; i < depth; ++i) {
        chain = tb_mk_neg(bank, chain);
        other = tb_mk_add(bank, other, y);
    }
    EXPECT_EQ(tb_intern_copy(bank, chain), chain);
    tb_term *copy = tb_copy_tree(chain);
    EXPECT_EQ(tb_intern_copy(bank, copy), chain);
    tb_free_tree(copy);
    EXPECT_LT(tb_order(chain, other), 0);
    tb_mark_from(bank, chain);
    // A new term carries the bank's mark, so the walk having reached chain shows as its bit now
    // differing from bank->mark.
    EXPECT_NE(chain->flags & TB_MARK, bank->mark);

    FILE *sink = std::fopen("/dev/null", "w");
    // x prints as one character and each negation adds three, so the count is 3 * 100000 + 1.
    EXPECT_EQ(tb_print_term(sink, sig, chain), 3 * depth + 1);
    tb_print_term_raw(sink, sig, other);
    tb_write_dot(sink, sig, other);
    std::fclose(sink);
}
