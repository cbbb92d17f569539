// Symbolic weights (lexicographic rational vectors) and strengths.
#include "simplex/cl_strength.h"

#include <ostream>

// Weights of different lengths can coexist. Under operator<, two zero levels compare below (0, 0,
// 0) because the shorter vector wins when the common prefix is equal.
ClSymbolicWeight::ClSymbolicWeight(unsigned n, const mpq_class &x) : levels_(n, x) {}

ClSymbolicWeight::ClSymbolicWeight(const mpq_class &w1, const mpq_class &w2, const mpq_class &w3)
    : levels_{w1, w2, w3} {}

const ClSymbolicWeight &ClSymbolicWeight::Zero() {
    // Built once, on the first call. IsNegative compares against this three-level weight.
    static const ClSymbolicWeight zero(mpq_class(0), mpq_class(0), mpq_class(0));
    return zero;
}

ClSymbolicWeight &ClSymbolicWeight::Negate() {
    // Negates each level in place through the raw GMP handle, with no temporary rational.
    for (mpq_class &l : levels_) mpq_neg(l.get_mpq_t(), l.get_mpq_t());
    return *this;
}

ClSymbolicWeight &ClSymbolicWeight::ScaleBy(const mpq_class &x) {
    for (mpq_class &l : levels_) l *= x;
    return *this;
}

ClSymbolicWeight ClSymbolicWeight::DividedBy(const mpq_class &x) const {
    ClSymbolicWeight r(*this);
    for (mpq_class &l : r.levels_) l /= x;
    return r;
}

ClSymbolicWeight &ClSymbolicWeight::Add(const ClSymbolicWeight &w) {
    for (std::size_t i = 0; i < levels_.size(); ++i) levels_[i] += w.levels_[i];
    return *this;
}

ClSymbolicWeight ClSymbolicWeight::Minus(const ClSymbolicWeight &w) const {
    ClSymbolicWeight r(*this);
    for (std::size_t i = 0; i < r.levels_.size(); ++i) r.levels_[i] -= w.levels_[i];
    return r;
}

// The first level that differs decides the order. For example, medium (0, 1, 0) is less than
// strong (1, 0, 0) because level 0 gives 0 < 1, so the lower levels are never looked at.
bool ClSymbolicWeight::operator<(const ClSymbolicWeight &w) const {
    std::size_t n = std::min(levels_.size(), w.levels_.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = cmp(levels_[i], w.levels_[i]);
        if (c != 0) return c < 0;
    }
    return levels_.size() < w.levels_.size();
}

// Walks the levels from last to first and multiplies the factor by 1000000 at each step. Strong
// gives 10^12, medium 10^6 and weak 1. The sum keeps operator<'s order only while each lower level
// stays below 1000000 in size: (0, 1000000, 0) folds to the same 10^12 as (1, 0, 0).
mpq_class ClSymbolicWeight::AsRational() const {
    mpq_class sum(0), factor(1);
    static const mpq_class multiplier(1000000);
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
        sum += *it * factor;
        factor *= multiplier;
    }
    return sum;
}

ClStrength::ClStrength(const std::string &name, const mpq_class &w1, const mpq_class &w2, const mpq_class &w3)
    : name_(name), symbolic_weight_(w1, w2, w3) {}

ClStrength::ClStrength(const std::string &name, const ClSymbolicWeight &weight)
    : name_(name), symbolic_weight_(weight) {}

ClStrength::~ClStrength() = default;

// Uses ==, which compares whole level vectors, so a weight with other than three levels is never
// required.
bool ClStrength::IsRequired() const { return symbolic_weight_ == RequiredStrength().SymbolicWeight(); }

std::ostream &ClStrength::Print(std::ostream &os) const {
    os << name_;
    // A required strength prints its name alone; any other strength appends its levels.
    if (!IsRequired()) {
        os << ":";
        bool first = true;
        for (const mpq_class &l : symbolic_weight_.Levels()) {
            if (!first) os << ",";
            os << l;
            first = false;
        }
    }
    return os;
}

std::ostream &operator<<(std::ostream &os, const ClStrength &s) { return s.Print(os); }

const ClStrength &RequiredStrength() {
    // Each predefined strength is a function-local static, made on its first call and shared from
    // then on.
    static const ClStrength s("<Required>", mpq_class(1000), mpq_class(1000), mpq_class(1000));
    return s;
}

const ClStrength &StrongStrength() {
    static const ClStrength s("strong", mpq_class(1), mpq_class(0), mpq_class(0));
    return s;
}

const ClStrength &MediumStrength() {
    static const ClStrength s("medium", mpq_class(0), mpq_class(1), mpq_class(0));
    return s;
}

const ClStrength &WeakStrength() {
    static const ClStrength s("weak", mpq_class(0), mpq_class(0), mpq_class(1));
    return s;
}
