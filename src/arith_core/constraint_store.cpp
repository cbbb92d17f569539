// The constraint store: adding, classifying, reading and printing rows.
#include "arith_core/constraint_store.h"

#include <algorithm>
#include <cstdio>

#include "util/msg.h"

namespace {

// Rows are numbered 1..count, with entry 0 a placeholder from msx_create; every per-row reader
// goes through here, so a row outside that range is an internal error.
const StoredConstraint &row_at(const ConstraintStorage *store, int row) {
    if (row < 1 || row > store->count)
        msg_internal("arith_core/constraint_store.cpp", __LINE__, "no row c%d in the constraint store", row);
    return store->rows[row];
}

// Entry i >= 1 of the sparse coefficient row, null when it is zero.
const mpq_class *entry(const StoredConstraint &c, int i) {
    // The binary search needs the coefficients in ascending variable order, which register_row
    // produces by reversing; a variable with no entry has coefficient zero.
    auto it = std::lower_bound(c.coefficients.begin(), c.coefficients.end(), i,
                               [](const MsxCoefficient &e, int v) { return e.var < v; });
    if (it == c.coefficients.end() || it->var != i) return nullptr;
    return &it->value;
}

const mpq_class &zero_rational() {
    // A function-local static, so the reference entry_or_constant returns stays valid after it
    // returns.
    static const mpq_class zero(0);
    return zero;
}

const mpq_class &entry_or_constant(const StoredConstraint &c, int i) {
    // Index 0 selects the constant, so callers read the row as c0 + c1 x1 + c2 x2 + ...
    if (i == 0) return c.constant;
    const mpq_class *e = entry(c, i);
    return e ? *e : zero_rational();
}

// The sign with the low 31 bits of the magnitude of the numerator.
std::int32_t numerator_int(const mpq_class &q) {
    mpz_srcptr num = q.get_num_mpz_t();
    // Only the lowest limb is used, masked to 31 bits, and the denominator is ignored: a numerator
    // of 2^31 + 5 reads 5, and -7/2 reads -7.
    std::int32_t low = (std::int32_t)(mpz_getlimbn(num, 0) & 0x7FFFFFFFu);
    return mpz_sgn(num) < 0 ? -low : low;
}

void ensure_marks(ConstraintStorage *store, int n) {
    // Grows the marks so index n is valid; new entries are 0, that is real.
    if ((int)store->integer_marks.size() <= n) store->integer_marks.resize((std::size_t)n + 1, 0);
}

void register_row(ConstraintStorage *store, StoredConstraint &c) {
    const Polynomial *p = &c.p;
    // The row length n is the highest variable of the stored polynomial.
    c.n = poly_highest_variable(p);
    store->variable_count = std::max(store->variable_count, c.n);
    ensure_marks(store, store->variable_count);

    poly_constant(c.constant, p);
    // The coefficient row holds poly_coefficient(p, i): the monomials x_i met
    // before the first monomial of degree 2 or more. They come in descending
    // variable order (x3 < x2 < x1), so the sparse row is reversed.
    c.coefficients.clear();
    for (const Monomial &m : p->monomials()) {
        if (m.degree > 1) break;
        // A degree-1 monomial has one variable, the one in powers[0]; the constant term (degree 0)
        // is skipped here and read by poly_constant above.
        if (m.degree == 1) c.coefficients.push_back({m.powers[0].var, m.coef});
    }
    // Ascending order is what the binary search in entry relies on.
    std::reverse(c.coefficients.begin(), c.coefficients.end());

    // A nonlinear row returns with kind 0, so it gets none of the class flags.
    c.kind = 0;
    if (!poly_is_linear(p)) return;
    c.kind |= MSX_LINEAR;
    // A != row is never given this flag; msx_statistics counts flagged rows as Bellman-Ford
    // constraints.
    if (c.relation != MS_NE && (poly_is_difference(p) || poly_is_bound(p))) c.kind |= MSX_BF;
    bool has_int = false, has_real = false;
    // Only variables with a linear coefficient decide the class, so a constant-only row gets both
    // INTEGER and REAL. The flags are fixed when the row is added; later marks or all_int/all_real
    // settings leave stored rows as they were.
    for (const MsxCoefficient &e : c.coefficients) {
        if (msx_is_integer_variable(store, e.var))
            has_int = true;
        else
            has_real = true;
    }
    if (!has_real) c.kind |= MSX_INTEGER;
    if (!has_int) c.kind |= MSX_REAL;
}

}  // namespace

ConstraintStorage *msx_create() {
    ConstraintStorage *store = new ConstraintStorage();
    // Rows are indexed from 1, hence capacity + 1 slots.
    store->rows.reserve((std::size_t)store->capacity + 1);
    store->rows.emplace_back();  // entry 0 holds no row
    // Variables 0..1024 start unmarked, that is real.
    store->integer_marks.assign(1025, 0);
    return store;
}

void msx_destroy(ConstraintStorage *store) { delete store; }

int msx_add(ConstraintStorage *store, const Polynomial *lhs, int relation, const Polynomial *rhs) {
    StoredConstraint c;
    poly_sub(&c.p, lhs, rhs);
    // A >= or > comparison is never stored: x >= 3 becomes lhs - rhs = x - 3, negated to 3 - x <=
    // 0.
    if (relation == MS_GE || relation == MS_GT) {
        poly_negate(&c.p, &c.p);
        relation = relation == MS_GE ? MS_LE : MS_LT;
    }
    c.relation = relation;
    // Doubles the capacity when full; rows then has room for count + 1 entries before it must
    // reallocate.
    if (store->count == store->capacity) {
        store->capacity *= 2;
        store->rows.reserve((std::size_t)store->capacity + 1);
    }
    register_row(store, c);
    store->rows.push_back(std::move(c));
    // The new row's number, which equals the row count.
    return ++store->count;
}

void msx_mark_integer(ConstraintStorage *store, int n) {
    // Raises variable_count even when no stored row uses x_n.
    if (n < 1) msg_internal("arith_core/constraint_store.cpp", __LINE__, "variable index %d out of range", n);
    store->variable_count = std::max(store->variable_count, n);
    ensure_marks(store, n);
    store->integer_marks[n] = 1;
}

void msx_set_all_real(ConstraintStorage *store) {
    // all_real and all_int exclude each other; the last call wins.
    store->all_real = 1;
    store->all_int = 0;
}

void msx_set_all_int(ConstraintStorage *store) {
    store->all_int = 1;
    store->all_real = 0;
}

bool msx_is_integer_variable(const ConstraintStorage *store, int i) {
    // all_real, then all_int, override the marks; an index beyond the marks reads as real.
    if (store->all_real) return false;
    if (store->all_int) return true;
    return i >= 0 && i < (int)store->integer_marks.size() && store->integer_marks[i];
}

int msx_row_count(const ConstraintStorage *store) { return store->count; }

int msx_variable_count(const ConstraintStorage *store) { return store->variable_count; }

bool msx_is_linear(const ConstraintStorage *store, int row) { return row_at(store, row).kind & MSX_LINEAR; }

bool msx_is_bf(const ConstraintStorage *store, int row) { return row_at(store, row).kind & MSX_BF; }

bool msx_is_integer(const ConstraintStorage *store, int row) { return row_at(store, row).kind & MSX_INTEGER; }

bool msx_is_real(const ConstraintStorage *store, int row) { return row_at(store, row).kind & MSX_REAL; }

bool msx_is_mixed(const ConstraintStorage *store, int row) {
    int kind = row_at(store, row).kind;
    // A linear row whose variables are both integer and real has neither INTEGER nor REAL set.
    return (kind & MSX_LINEAR) && !(kind & (MSX_INTEGER | MSX_REAL));
}

mpz_class msx_denominator_lcm(const Polynomial *p) {
    mpz_class scale = 1;
    // The lcm of every coefficient's denominator, starting from 1; for x1/2 + 2/3 it is 6.
    for (const Monomial &m : p->monomials()) mpz_lcm(scale.get_mpz_t(), scale.get_mpz_t(), m.coef.get_den_mpz_t());
    return scale;
}

void msx_integral_row(MsxIntegralRow &out, const ConstraintStorage *store, int row) {
    const StoredConstraint &c = row_at(store, row);
    if (!(c.kind & MSX_LINEAR))
        msg_internal("arith_core/constraint_store.cpp", __LINE__, "row c%d is not linear", row);
    // After scaling, every coefficient is an integer, so get_num is exact: x1/2 + 2/3 becomes 3 x1
    // + 4. The terms keep the ascending variable order of the sparse row.
    mpz_class scale = msx_denominator_lcm(&c.p);
    out.terms.clear();
    mpq_class v;
    for (const MsxCoefficient &e : c.coefficients) {
        v = e.value * scale;
        out.terms.emplace_back(e.var, v.get_num());
    }
    v = c.constant * scale;
    out.constant = v.get_num();
}

int msx_kind(const ConstraintStorage *store, int row) { return row_at(store, row).kind; }

int msx_relation(const ConstraintStorage *store, int row) { return row_at(store, row).relation; }

const char *msx_relation_code_text(int code) {
    switch (code) {
    case MS_LT: return "<";
    case MS_EQ: return "=";
    case MS_LE: return "<=";
    case MS_GT: return ">";
    case MS_NE: return "!=";
    case MS_GE: return ">=";
    default: return "?";
    }
}

const char *msx_relation_text(const ConstraintStorage *store, int row) {
    return msx_relation_code_text(row_at(store, row).relation);
}

int msx_row_length(const ConstraintStorage *store, int row) { return row_at(store, row).n; }

int msx_highest_variable(const ConstraintStorage *store, int row) {
    return poly_highest_variable(&row_at(store, row).p);
}

const Polynomial *msx_polynomial(const ConstraintStorage *store, int row) { return &row_at(store, row).p; }

void msx_copy_polynomial(Polynomial *out, const ConstraintStorage *store, int row) {
    poly_assign(out, &row_at(store, row).p);
}

double msx_coefficient_double(const ConstraintStorage *store, int row, int i) {
    // An i of 0 or below gives 0.0 here, not the constant as in msx_copy_coefficient.
    const mpq_class *e = i >= 1 ? entry(row_at(store, row), i) : nullptr;
    return e ? mpq_get_d(e->get_mpq_t()) : 0.0;
}

double msx_constant_double(const ConstraintStorage *store, int row) {
    return mpq_get_d(row_at(store, row).constant.get_mpq_t());
}

void msx_copy_coefficient(mpq_class &out, const ConstraintStorage *store, int row, int i) {
    out = entry_or_constant(row_at(store, row), i);
}

void msx_copy_constant(mpq_class &out, const ConstraintStorage *store, int row) { out = row_at(store, row).constant; }

std::int32_t msx_coefficient_int(const ConstraintStorage *store, int row, int i) {
    // Passes through numerator_int, so only the sign and the low 31 bits of the numerator survive;
    // i = 0 reads the constant.
    return numerator_int(entry_or_constant(row_at(store, row), i));
}

std::int32_t msx_constant_int(const ConstraintStorage *store, int row) {
    return numerator_int(row_at(store, row).constant);
}

bool msx_coefficient_is_zero(const ConstraintStorage *store, int row, int i) {
    // i = 0 tests the constant; an absent variable counts as zero.
    return sgn(entry_or_constant(row_at(store, row), i)) == 0;
}

std::string msx_sprint_constraint(const ConstraintStorage *store, int row) {
    const StoredConstraint &c = row_at(store, row);
    std::string s = poly_sprint(&c.p);
    s += ' ';
    s += msx_relation_code_text(c.relation);
    s += " 0";
    return s;
}

void msx_print_constraint(const ConstraintStorage *store, int row) {
    std::string s = msx_sprint_constraint(store, row);
    std::fputs(s.c_str(), msg_out);
}

void msx_statistics(const ConstraintStorage *store) {
    int bf = 0, linear = 0, integer = 0, real = 0, diseq = 0;
    // One row can count in several totals, such as a linear integer BF row in three of them; !=
    // rows are counted whatever their kind.
    for (int r = 1; r <= store->count; ++r) {
        const StoredConstraint &c = store->rows[r];
        if (c.kind & MSX_BF) ++bf;
        if (c.kind & MSX_LINEAR) ++linear;
        if (c.kind & MSX_INTEGER) ++integer;
        if (c.kind & MSX_REAL) ++real;
        if (c.relation == MS_NE) ++diseq;
    }
    std::fprintf(msg_out, "MS: # Total number of constraints: %d\n", store->count);
    std::fprintf(msg_out, "MS: # Number of Bellman-Ford constraints: %d\n", bf);
    std::fprintf(msg_out, "MS: # Number of linear constraints: %d\n", linear);
    std::fprintf(msg_out, "MS: # Number of linear integer constraints: %d\n", integer);
    std::fprintf(msg_out, "MS: # Number of linear real constraints: %d\n", real);
    std::fprintf(msg_out, "MS: # Number of disequality constraints: %d\n", diseq);
}

void msx_status(const ConstraintStorage *store) {
    std::fputs("BEGIN CONSTRAINT STORAGE STATUS\n", msg_out);
    std::fputs("Variables:\n", msg_out);
    for (int i = 1; i <= store->variable_count; ++i) {
        // Only the per-variable marks are shown, so the all_int and all_real settings do not
        // appear; a variable past the marks prints REAL.
        bool marked = i < (int)store->integer_marks.size() && store->integer_marks[i];
        std::fprintf(msg_out, "x%i: %s\n", i, marked ? "INTEGER" : "REAL");
    }
    std::fputs("\nConstraints:\n", msg_out);
    for (int r = 1; r <= store->count; ++r) {
        std::fprintf(msg_out, "c%i: ", r);
        msx_print_constraint(store, r);
        // The kind flag bits are printed as two hexadecimal digits.
        std::fprintf(msg_out, " (%02X)\n", store->rows[r].kind);
    }
    std::fputs("END CONSTRAINT STORAGE STATUS\n", msg_out);
}
