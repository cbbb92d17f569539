// Strengths and symbolic weights of simplex constraints.
//
// A symbolic weight is a short vector of exact rationals compared
// lexicographically, most significant level first. A strength is a name and
// a symbolic weight; a constraint whose strength has the levels of
// RequiredStrength() is required, the others enter the objective with their
// levels folded into one rational (AsRational).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <gmpxx.h>

class ClSymbolicWeight {
public:
    // n levels, each equal to x.
    ClSymbolicWeight(unsigned n, const mpq_class &x);
    ClSymbolicWeight(const mpq_class &w1, const mpq_class &w2, const mpq_class &w3);

    // The program-wide weight (0, 0, 0).
    static const ClSymbolicWeight &Zero();

    ClSymbolicWeight &Negate();
    ClSymbolicWeight &ScaleBy(const mpq_class &x);
    // A new weight with every level divided by x (x must not be 0).
    ClSymbolicWeight DividedBy(const mpq_class &x) const;
    // Adds level i of w to level i, for every level of this weight; w must
    // have at least as many levels.
    ClSymbolicWeight &Add(const ClSymbolicWeight &w);
    // Level i of this weight minus level i of w, for every level of this
    // weight; w must have at least as many levels.
    ClSymbolicWeight Minus(const ClSymbolicWeight &w) const;

    bool operator<(const ClSymbolicWeight &w) const;
    bool operator<=(const ClSymbolicWeight &w) const { return !(w < *this); }
    bool operator>(const ClSymbolicWeight &w) const { return w < *this; }
    bool operator>=(const ClSymbolicWeight &w) const { return !(*this < w); }
    bool operator==(const ClSymbolicWeight &w) const { return levels_ == w.levels_; }
    bool operator!=(const ClSymbolicWeight &w) const { return !(*this == w); }

    bool IsNegative() const { return *this < Zero(); }
    // Sum of level times 1000000^k, k counted from the last level.
    mpq_class AsRational() const;

    const std::vector<mpq_class> &Levels() const { return levels_; }

private:
    std::vector<mpq_class> levels_;
};

class ClStrength {
public:
    ClStrength(const std::string &name, const mpq_class &w1, const mpq_class &w2, const mpq_class &w3);
    ClStrength(const std::string &name, const ClSymbolicWeight &weight);
    virtual ~ClStrength();

    // True when the levels equal those of RequiredStrength(), whatever the name.
    virtual bool IsRequired() const;
    // The name; then, unless required, ":" and the levels separated by ",".
    virtual std::ostream &Print(std::ostream &os) const;
    virtual const ClSymbolicWeight &SymbolicWeight() const { return symbolic_weight_; }

    const std::string &Name() const { return name_; }
    void *ClientData() const { return client_data_; }
    void SetClientData(void *p) { client_data_ = p; }

private:
    std::string name_;
    ClSymbolicWeight symbolic_weight_;
    void *client_data_ = nullptr;
};

std::ostream &operator<<(std::ostream &os, const ClStrength &s);

// The predefined strengths, each made on its first use.
const ClStrength &RequiredStrength();  // "<Required>" 1000, 1000, 1000
const ClStrength &StrongStrength();    // "strong" 1, 0, 0
const ClStrength &MediumStrength();    // "medium" 0, 1, 0
const ClStrength &WeakStrength();      // "weak" 0, 0, 1
