// Variables of the exact simplex: names, serial numbers, values, printing.
#include "simplex/cl_variable.h"

#include <ostream>

#include "simplex/cl_errors.h"

// Never reset; pre-incremented by each constructor, so serials start at 1 and the nil handle's 0
// sorts first.
long ClAbstractVariable::variableCounter = 0;

const ClVariable clvNil(nullptr);

// Raised by each SetValue and AssignValue of a float variable, never by the solver's Publish.
unsigned long ClFloatVariable::writes_from_outside = 0;

ClAbstractVariable::ClAbstractVariable(const std::string &name) {
    // Serial and default name share one counter value: the fifth construction gets serial 5 and,
    // unnamed, the name "v5".
    serial_ = ++variableCounter;
    name_ = name.empty() ? "v" + std::to_string(variableCounter) : name;
}

ClAbstractVariable::ClAbstractVariable(long number, const char *prefix) : prefix_(prefix), number_(number) {
    // The name is left unspelt; Name() joins prefix and number on first use. The number is the
    // caller's, so it need not match the serial.
    serial_ = ++variableCounter;
}

ClAbstractVariable::~ClAbstractVariable() = default;

bool ClAbstractVariable::IsPivotable() const {
    throw ExCLTooDifficultSpecial("Variable not usable inside SimplexSolver");
}

bool ClAbstractVariable::IsSignRestricted() const {
    throw ExCLTooDifficultSpecial("Variable not usable inside SimplexSolver");
}

const mpq_class &ClAbstractVariable::Value() const {
    // A static zero, so the returned reference stays valid after the call.
    static const mpq_class zero(0);
    return zero;
}

mpz_class ClAbstractVariable::IntegerValue() const { return mpz_class(0); }

std::ostream &ClFloatVariable::Print(std::ostream &os) const {
    return os << "[" << Name() << ":" << value_ << "]";
}

mpz_class ClFloatVariable::IntegerValue() const {
    // Rounds half up by adding 1/2 and truncating the quotient of numerator by denominator: 5/2
    // gives 3, 7/3 gives 17/6 and then 2.
    mpq_class half(1, 2);
    half.canonicalize();
    mpq_class shifted = value_ + half;
    mpz_class result;
    mpz_tdiv_q(result.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
    return result;
}

std::ostream &ClSlackVariable::Print(std::ostream &os) const { return os << "[" << Name() << ":slack]"; }

std::ostream &ClDummyVariable::Print(std::ostream &os) const { return os << "[" << Name() << ":dummy]"; }

std::ostream &ClObjectiveVariable::Print(std::ostream &os) const { return os << "[" << Name() << ":obj]"; }

ClVariable::ClVariable(const std::string &name, const mpq_class &value)
    : ClVariable(static_cast<ClAbstractVariable *>(new ClFloatVariable(name, value))) {}

std::ostream &operator<<(std::ostream &os, const ClVariable &v) {
    if (v.IsNil()) return os << "clvNil";
    return v->Print(os);
}

namespace {

// "{ " members separated by ", " " }".
template <class Members>
std::ostream &print_members(std::ostream &os, const Members &members) {
    os << "{ ";
    bool first = true;
    for (const ClVariable &v : members) {
        if (!first) os << ", ";
        os << v;
        first = false;
    }
    return os << " }";
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const ClVarSet &s) { return print_members(os, s); }

std::vector<ClVariable> ClColumn::Sorted() const {
    std::vector<ClVariable> members;
    members.reserve(size_);
    for (const ClVariable &v : *this) members.push_back(v);
    std::sort(members.begin(), members.end());
    return members;
}

void ClColumn::set_shift() {
    // bits is log2 of the power-of-two size; home() keeps that many top bits of the 64-bit
    // product, so 8 slots give shift 61.
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots_.size()) ++bits;
    shift_ = 64 - bits;
}

std::vector<ClVariable> ClColumn::TakeStorage() {
    std::vector<ClVariable> slots;
    slots.swap(slots_);
    // Slots are cleared only when members remain; an empty table is already all nil.
    if (size_ != 0) std::fill(slots.begin(), slots.end(), clvNil);
    size_ = 0;
    return slots;
}

void ClColumn::AdoptStorage(std::vector<ClVariable> &&slots) {
    // Ignored, leaving `slots` untouched, unless this column is empty without storage and `slots`
    // has some.
    if (size_ != 0 || !slots_.empty() || slots.empty()) return;
    slots_ = std::move(slots);
    set_shift();
}

void ClColumn::grow() {
    std::vector<ClVariable> old;
    old.swap(slots_);
    // insert grows once the load would pass three quarters: 8 slots take 6 members, and the 7th
    // doubles them to 16.
    std::size_t capacity = old.empty() ? 8 : old.size() * 2;
    slots_.assign(capacity, clvNil);
    set_shift();
    size_ = 0;
    // Re-inserting in slot order keeps the new layout a function of the old.
    for (const ClVariable &v : old)
        if (!v.IsNil()) insert(v);
}

std::ostream &operator<<(std::ostream &os, const ClColumn &c) { return print_members(os, c.Sorted()); }
