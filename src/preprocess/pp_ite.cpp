// If-then-else elimination: every if-then-else over non-Boolean branches
// becomes a fresh constant of its type, tied to the chosen branch by a
// Boolean side constraint; Boolean if-then-else terms stay for the
// translation into clauses.
#include <cstdio>
#include <cstring>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

const char MODULE[] = "../../Preprocessor/pp_ite_eliminate";

// IK_UNKNOWN must stay 0, because cache entries added by a resize start as "not classified yet".
enum ite_kind : unsigned char { IK_UNKNOWN = 0, IK_OTHER, IK_BOOL_ITE, IK_TERM_ITE, IK_BAD_ITE };

// "ITE(Boolean,Word<n>,Word<m>)" exactly.
bool is_word_ite_name(const char *name) {
    int a = 0, b = 0, end = 0;
    // %n records how many characters were consumed up to the closing parenthesis. With end > 0 and
    // name[end] == '\0', any trailing text is rejected. The %n store is not counted in sscanf's
    // return value of 2.
    return std::sscanf(name, "ITE(Boolean,Word%d,Word%d)%n", &a, &b, &end) == 2 && end > 0 &&
           name[end] == '\0';
}

// Names outside the ITE family are IK_OTHER. An ITE with a type list not recognised here is
// IK_BAD_ITE.
ite_kind classify(const char *name) {
    if (std::strncmp(name, "ITE(", 4) != 0) return IK_OTHER;
    if (std::strcmp(name, "ITE(Boolean,Boolean,Boolean)") == 0) return IK_BOOL_ITE;
    if (std::strcmp(name, "ITE(Boolean,Int,Int)") == 0 || std::strcmp(name, "ITE(Boolean,Real,Real)") == 0 ||
        std::strcmp(name, "ITE(Boolean,Object,Object)") == 0 || is_word_ite_name(name))
        return IK_TERM_ITE;
    return IK_BAD_ITE;
}

}  // namespace

tb_term *pp_eliminate_ites(tb_bank *bank, tb_term *root) {
    signature *sig = bank->sig;
    std::vector<unsigned char> kinds;  // by symbol number, computed on first use
    std::vector<tb_term *> constraints;
    char name[40];
    ivec *result = ivec_new(1024, 1024);

    tb_term *r = pp::rewrite(root, result, [&](tb_term *t, tb_term **args) -> tb_term * {
        // The signature can grow while the walk runs, since tb_declare_var adds symbols, so this
        // size check is repeated on every call.
        if ((std::size_t)t->symbol >= kinds.size()) kinds.resize((std::size_t)sig->count + 1, IK_UNKNOWN);
        unsigned char &kind = kinds[(std::size_t)t->symbol];
        if (kind == IK_UNKNOWN) kind = classify(sig_name(sig, t->symbol));
        switch (kind) {
        case IK_TERM_ITE: {
            // The rewrite finishes each term once, so each distinct if-then-else gets one
            // constant, named after its term id; id 57 gives "$57".
            std::snprintf(name, sizeof name, "$%ld", (long)t->id);
            tb_term *k = tb_declare_var(bank, name, pp::type_of(bank, t));
            tb_term *then_eq = tb_mk_eq(bank, k, args[1]);
            tb_term *else_eq = tb_mk_eq(bank, k, args[2]);
            // args[0] is the rewritten condition, and args[1] and args[2] are the rewritten
            // branches.
            constraints.push_back(tb_mk_ite(bank, args[0], then_eq, else_eq));
            return k;
        }
        case IK_BAD_ITE:
            msg_internal(MODULE, 173, "Unknown ITE operator %s", sig_name(sig, t->symbol));
        default:
            return tb_rebuild(bank, t, args);
        }
    });

    // Walking the list from the end joins the constraints as ((r & c_n) & c_(n-1)) ... & c_1.
    for (std::size_t i = constraints.size(); i-- > 0;) {
        if (pp::type_of(bank, constraints[i]) != TB_BOOLEAN)
            msg_internal(MODULE, 31, "A non-Boolean constraint");
        r = tb_mk_and(bank, r, constraints[i]);
    }
    ivec_free(result);
    return r;
}
