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
class ClColumn;
template <class T>
class ClGenericLinearExpression;

// Where one tableau keeps the row and the column of a variable, so that its
// lookups need no search. The tableau that last recorded the variable owns
// the slot; every other tableau looks the variable up in its own maps.
struct ClTableauSlot {
    unsigned long owner = 0;  // identity of the owning tableau; 0 for none
    ClGenericLinearExpression<mpq_class> *row = nullptr;
    ClColumn *column = nullptr;
};

class ClAbstractVariable {
public:
    // A name; an empty name becomes "v" followed by the new counter value.
    explicit ClAbstractVariable(const std::string &name = std::string());
    // The prefix followed by `number` in decimal; the counter only advances.
    // The prefix must outlive the variable (the solver passes literals).
    ClAbstractVariable(long number, const char *prefix);
    virtual ~ClAbstractVariable();

    virtual void SetName(const std::string &name) {
        name_ = name;
        prefix_ = nullptr;
    }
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

    // The name; one given as prefix and number is spelt out on first use,
    // since most variables the solver makes are never printed.
    const std::string &Name() const {
        if (prefix_ != nullptr) {
            name_ = std::string(prefix_) + std::to_string(number_);
            prefix_ = nullptr;
        }
        return name_;
    }
    long Serial() const { return serial_; }
    // IsFloat() without a virtual call.
    bool IsFloatKind() const { return float_kind_; }
    void *ClientData() const { return client_data_; }
    void SetClientData(void *p) { client_data_ = p; }

    static long variableCounter;

    // Bookkeeping of the tableaus (see ClTableauSlot); not part of the
    // variable's value.
    ClTableauSlot &TableauSlot() const { return slot_; }

private:
    mutable ClTableauSlot slot_;
    mutable std::string name_;
    mutable const char *prefix_ = nullptr;  // with number_: the name not yet spelt out
    long number_ = 0;
    void *client_data_ = nullptr;
    long serial_;

protected:
    bool float_kind_ = false;  // set by the float kind's constructor
};

// An external variable with an exact value, read by the caller.
class ClFloatVariable final : public ClAbstractVariable {
public:
    explicit ClFloatVariable(const std::string &name = std::string(), const mpq_class &value = mpq_class(0))
        : ClAbstractVariable(name), value_(value) {
        float_kind_ = true;
    }
    bool IsFloat() const override { return true; }
    bool IsExternal() const override { return true; }
    bool IsPivotable() const override { return false; }
    bool IsSignRestricted() const override { return false; }
    std::ostream &Print(std::ostream &os) const override;
    const mpq_class &Value() const override { return value_; }
    mpz_class IntegerValue() const override;
    void SetValue(const mpq_class &v) override {
        ++writes_from_outside;
        clq::assign(value_, v);
    }
    void AssignValue(const mpq_class &v) override {
        ++writes_from_outside;
        clq::assign(value_, v);
    }

    // Counts the values written through SetValue and AssignValue, program
    // wide. A solver that publishes values only where they may have changed
    // since its last publication checks it: a write from outside makes it
    // publish every value again.
    static unsigned long writes_from_outside;

private:
    friend class ClSimplexSolver;
    // The solver's own publication of a value; not counted.
    void Publish(const mpq_class &v) { clq::assign(value_, v); }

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

// A column of the tableau: the basic variables whose rows mention one
// variable. The pivoting loops add and remove members once per term they
// create or cancel, so membership is an open-addressing hash set keyed by
// serial number (linear probing, deletion by backward shift): constant time
// instead of the sorted vector's search and shift. Iteration follows the
// table, an order that depends only on the sequence of operations, so it is
// the same on every run; walks whose outcome depends on the order pick by
// serial number themselves. Printing sorts.
class ClColumn {
public:
    class const_iterator {
    public:
        const_iterator(const ClVariable *p, const ClVariable *end) : p_(p), end_(end) { skip(); }
        const ClVariable &operator*() const { return *p_; }
        const ClVariable *operator->() const { return p_; }
        const_iterator &operator++() {
            ++p_;
            skip();
            return *this;
        }
        bool operator==(const const_iterator &o) const { return p_ == o.p_; }
        bool operator!=(const const_iterator &o) const { return p_ != o.p_; }

    private:
        void skip() {
            while (p_ != end_ && p_->IsNil()) ++p_;
        }
        const ClVariable *p_;
        const ClVariable *end_;
    };

    ClColumn() = default;
    ClColumn(const ClColumn &) = default;
    ClColumn(ClColumn &&o) noexcept : slots_(std::move(o.slots_)), size_(o.size_), shift_(o.shift_) { o.size_ = 0; }
    ClColumn &operator=(const ClColumn &) = default;
    ClColumn &operator=(ClColumn &&o) noexcept {
        slots_ = std::move(o.slots_);
        size_ = o.size_;
        shift_ = o.shift_;
        o.size_ = 0;
        return *this;
    }

    bool insert(ClVariable v) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = home(v);
        for (;; i = next(i)) {
            if (slots_[i].IsNil()) break;
            if (slots_[i] == v) return false;
        }
        slots_[i] = v;
        ++size_;
        return true;
    }
    bool erase(ClVariable v) {
        if (size_ == 0) return false;
        std::size_t i = home(v);
        for (;; i = next(i)) {
            if (slots_[i].IsNil()) return false;
            if (slots_[i] == v) break;
        }
        // Backward shift: move later members of the probe run into the gap
        // when their home position allows it, so no tombstones are needed.
        std::size_t gap = i;
        for (std::size_t j = next(i);; j = next(j)) {
            if (slots_[j].IsNil()) break;
            std::size_t h = home(slots_[j]);
            // slots_[j] may move to gap when its home is not in (gap, j].
            bool movable = gap <= j ? (h <= gap || h > j) : (h <= gap && h > j);
            if (movable) {
                slots_[gap] = slots_[j];
                gap = j;
            }
        }
        slots_[gap] = clvNil;
        --size_;
        return true;
    }
    bool contains(ClVariable v) const {
        if (size_ == 0) return false;
        for (std::size_t i = home(v);; i = next(i)) {
            if (slots_[i].IsNil()) return false;
            if (slots_[i] == v) return true;
        }
    }
    std::size_t count(ClVariable v) const { return contains(v) ? 1 : 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        slots_.clear();
        size_ = 0;
    }
    const_iterator begin() const { return const_iterator(slots_.data(), slots_.data() + slots_.size()); }
    const_iterator end() const {
        return const_iterator(slots_.data() + slots_.size(), slots_.data() + slots_.size());
    }
    // The members in serial order.
    std::vector<ClVariable> Sorted() const;
    // The table's storage, emptied, for reuse by another column; the column
    // is left empty without storage.
    std::vector<ClVariable> TakeStorage();
    // Starts an empty column without storage on `slots`, which came from
    // TakeStorage.
    void AdoptStorage(std::vector<ClVariable> &&slots);
    std::size_t Capacity() const { return slots_.size(); }

private:
    std::size_t home(ClVariable v) const {
        // Fibonacci hashing of the serial number; the table size is a power of 2.
        return static_cast<std::size_t>((static_cast<unsigned long long>(v.Serial()) * 0x9E3779B97F4A7C15ull) >>
                                        shift_) &
               (slots_.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }
    void grow();
    void set_shift();

    std::vector<ClVariable> slots_;  // nil marks a free slot
    std::size_t size_ = 0;
    unsigned shift_ = 0;
};

std::ostream &operator<<(std::ostream &os, const ClColumn &c);
