// A problem over real terms for the tests of the clusters, the
// distributions and the math-solver adapter: a Solver whose bank holds the
// atoms, with helpers that build terms and give atoms their variables as the
// solver front does.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../sat/sat_fixtures.h"
#include "sat/solver.h"
#include "terms/terms.h"

struct Problem {
    Options options;
    std::unique_ptr<Solver> solver;
    tb_bank *bank = nullptr;

    // Makes the solver once the options are final. The numerals 0 to 10
    // exist from the start, so that num() of one of them makes no term and
    // can stand beside another constructor call in one argument list
    // (whose order of evaluation is open) without changing any id.
    void start() {
        solver.reset(new Solver(*options.o));
        bank = solver->bank();
        for (int i = 0; i <= 10; ++i) tb_mk_int(bank, i);
    }

    tb_term *ivar(const char *name) { return tb_declare_int(bank, name); }
    tb_term *rvar(const char *name) { return tb_declare_real(bank, name); }
    tb_term *ovar(const char *name) { return tb_declare_object(bank, name); }
    tb_term *bvar(const char *name) { return tb_declare_bool(bank, name); }
    tb_term *num(const char *text) { return tb_mk_number(bank, text); }
    tb_term *constant(const char *name) {
        int n = sig_declare(bank->sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        return tb_intern(bank, tb_new_term(n, 0, 0));
    }
    // Declares an uninterpreted function of `arity` arguments of type `type`
    // with a result of that type.
    void function(const char *name, int arity, tb_type type) {
        int n = sig_declare(bank->sig, name, arity, SIG_FUNCTION, type);
        for (int i = 0; i < arity; ++i) sig_set_arg_type(bank->sig, n, i, type);
    }
    tb_term *app(const char *name, std::initializer_list<tb_term *> args) {
        vec *v = vec_new();
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) vec_push(v, *it);
        return tb_mk_app(bank, name, v);
    }

    // The atom's literal, made on first use (as solver_atom_literal).
    int atom(tb_term *t) {
        if (t->index == 0) {
            tb_set_flags(t, TB_ATOM);
            int v = solver->new_variable();
            tb_set_index(bank, t, v + 1);
        }
        return t->index;
    }

    // The readable form of a term.
    std::string text(const tb_term *t) {
        char *buf = nullptr;
        std::size_t size = 0;
        FILE *f = open_memstream(&buf, &size);
        tb_print_term(f, bank->sig, t);
        std::fclose(f);
        std::string s(buf, size);
        std::free(buf);
        return s;
    }
    std::vector<std::string> texts(const vec *terms) {
        std::vector<std::string> out;
        for (int i = 0; i < terms->count; ++i) out.push_back(text(static_cast<tb_term *>(terms->items[i])));
        return out;
    }

    // The terms of atoms 1 .. number of variables, as the distributions
    // collect them.
    vec *all_atoms() {
        vec *atoms = vec_new();
        for (int v = 0; v < solver->num_vars(); ++v) vec_push(atoms, tb_term_at(bank, v + 1));
        return atoms;
    }
};
