// Variables of the exact simplex and their handles.
//
// Four kinds derive from ClAbstractVariable: external float variables that
// carry values for the caller, and the slack, dummy and objective variables
// that the solver makes for itself. Everything else refers to a variable
// through ClVariable, a copyable handle that neither owns nor frees it.
//
// Order: every construction of a variable advances the program-wide
// variableCounter and the variable keeps the new value as its serial number.
// Handles compare and sort by that serial number (the nil handle first), so
// every ordered walk over variables follows creation order and is the same
// on every run, whatever the allocator does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "simplex/cl_rational.h"

class ClVarSet;
template <class T>
class ClGenericLinearExpression;

// Where one tableau keeps the row and the column of a variable, so that its
// lookups need no search. The tableau that last recorded the variable owns
// the slot; every other tableau looks the variable up in its own maps.
struct ClTableauSlot {
    unsigned long owner = 0;  // identity of the owning tableau; 0 for none
    ClGenericLinearExpression<mpq_class> *row = nullptr;
    ClVarSet *column = nullptr;
};

class ClAbstractVariable {
public:
    // A name; an empty name becomes "v" followed by the new counter value.
    explicit ClAbstractVariable(const std::string &name = std::string());
    // The prefix followed by `number` in decimal; the counter only advances.
    ClAbstractVariable(long number, const char *prefix);
    virtual ~ClAbstractVariable();

    virtual void SetName(const std::string &name) { name_ = name; }
    virtual bool IsFloat() const { return false; }
    virtual bool IsOtherKind() const { return false; }
    virtual bool IsDummy() const { return false; }
    virtual bool IsExternal() const { return false; }
    // Throw ExCLTooDifficultSpecial for a kind that does not define them.
    virtual bool IsPivotable() const;
    virtual bool IsSignRestricted() const;
    virtual std::ostream &Print(std::ostream &os) const = 0;
    // 0 except for float variables.
    virtual const mpq_class &Value() const;
    // value + 1/2 truncated toward zero; 0 except for float variables.
    virtual mpz_class IntegerValue() const;
    virtual void SetValue(const mpq_class &) {}
    virtual void AssignValue(const mpq_class &) {}

    const std::string &Name() const { return name_; }
    long Serial() const { return serial_; }
    void *ClientData() const { return client_data_; }
    void SetClientData(void *p) { client_data_ = p; }

    static long variableCounter;

    // Bookkeeping of the tableaus (see ClTableauSlot); not part of the
    // variable's value.
    ClTableauSlot &TableauSlot() const { return slot_; }

private:
    mutable ClTableauSlot slot_;
    std::string name_;
    void *client_data_ = nullptr;
    long serial_;
};

// An external variable with an exact value, read by the caller.
class ClFloatVariable : public ClAbstractVariable {
public:
    explicit ClFloatVariable(const std::string &name = std::string(), const mpq_class &value = mpq_class(0))
        : ClAbstractVariable(name), value_(value) {}
    bool IsFloat() const override { return true; }
    bool IsExternal() const override { return true; }
    bool IsPivotable() const override { return false; }
    bool IsSignRestricted() const override { return false; }
    std::ostream &Print(std::ostream &os) const override;
    const mpq_class &Value() const override { return value_; }
    mpz_class IntegerValue() const override;
    void SetValue(const mpq_class &v) override { clq::assign(value_, v); }
    void AssignValue(const mpq_class &v) override { clq::assign(value_, v); }

private:
    mpq_class value_;
};

// Slack of an inequality, error and artificial variables: >= 0, pivotable.
class ClSlackVariable : public ClAbstractVariable {
public:
    ClSlackVariable(long number, const char *prefix) : ClAbstractVariable(number, prefix) {}
    bool IsPivotable() const override { return true; }
    bool IsSignRestricted() const override { return true; }
    std::ostream &Print(std::ostream &os) const override;
};

// Marker of a required equation: fixed at 0 while parametric, never pivoted
// into the basis by optimisation.
class ClDummyVariable : public ClAbstractVariable {
public:
    ClDummyVariable(long number, const char *prefix) : ClAbstractVariable(number, prefix) {}
    bool IsDummy() const override { return true; }
    bool IsPivotable() const override { return false; }
    bool IsSignRestricted() const override { return true; }
    std::ostream &Print(std::ostream &os) const override;
};

// Basic variable of an objective row ("Z", or "az" in the artificial phase).
class ClObjectiveVariable : public ClAbstractVariable {
public:
    explicit ClObjectiveVariable(const std::string &name) : ClAbstractVariable(name) {}
    bool IsPivotable() const override { return false; }
    bool IsSignRestricted() const override { return false; }
    std::ostream &Print(std::ostream &os) const override;
};

// Handle of a variable: equality by identity, order by serial number with
// the nil handle first. Trivially copyable; the serial number is cached so
// that comparisons in the pivoting loops touch no variable object.
class ClVariable {
public:
    // The nil handle.
    constexpr ClVariable(std::nullptr_t) {}
    // Designates `p` (nil for a null pointer).
    explicit ClVariable(ClAbstractVariable *p) : pclv_(p), serial_(p ? p->Serial() : 0) {}
    // Makes a new ClFloatVariable with that name and value (an empty name,
    // which names it "v" and the counter, and 0 when omitted) and designates
    // it; the caller decides when to delete it (see Delete()). The nil handle
    // is ClVariable(nullptr) or clvNil.
    explicit ClVariable(const std::string &name = std::string(), const mpq_class &value = mpq_class(0));

    ClAbstractVariable *get_pclv() const { return pclv_; }
    ClAbstractVariable *operator->() const { return pclv_; }
    ClAbstractVariable &operator*() const { return *pclv_; }
    bool IsNil() const { return pclv_ == nullptr; }
    long Serial() const { return serial_; }
    // Deletes the designated variable; every handle to it is then dangling.
    void Delete() const { delete pclv_; }

    friend bool operator==(const ClVariable &a, const ClVariable &b) { return a.pclv_ == b.pclv_; }
    friend bool operator!=(const ClVariable &a, const ClVariable &b) { return a.pclv_ != b.pclv_; }
    friend bool operator<(const ClVariable &a, const ClVariable &b) { return a.serial_ < b.serial_; }
    friend bool operator>(const ClVariable &a, const ClVariable &b) { return a.serial_ > b.serial_; }

private:
    ClAbstractVariable *pclv_ = nullptr;
    long serial_ = 0;
};

extern const ClVariable clvNil;

// The variable's own print, or "clvNil" for the nil handle.
std::ostream &operator<<(std::ostream &os, const ClVariable &v);

struct ClVariableHash {
    std::size_t operator()(const ClVariable &v) const { return std::hash<long>()(v.Serial()); }
};

// A set of variables kept as a sorted vector: ordered walks, binary-search
// lookups, and no allocation per member.
class ClVarSet {
public:
    using const_iterator = std::vector<ClVariable>::const_iterator;

    bool insert(ClVariable v) {
        auto it = std::lower_bound(items_.begin(), items_.end(), v);
        if (it != items_.end() && *it == v) return false;
        items_.insert(it, v);
        return true;
    }
    bool erase(ClVariable v) {
        auto it = std::lower_bound(items_.begin(), items_.end(), v);
        if (it == items_.end() || *it != v) return false;
        items_.erase(it);
        return true;
    }
    bool contains(ClVariable v) const {
        auto it = std::lower_bound(items_.begin(), items_.end(), v);
        return it != items_.end() && *it == v;
    }
    std::size_t count(ClVariable v) const { return contains(v) ? 1 : 0; }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    ClVariable front() const { return items_.front(); }
    void pop_front() { items_.erase(items_.begin()); }

private:
    std::vector<ClVariable> items_;  // strictly increasing by serial number
};

// "{ " members separated by ", " " }".
std::ostream &operator<<(std::ostream &os, const ClVarSet &s);
