/* Grammar of the test-script language: an LR(1) parser that declares the
 * script's names, builds its atoms and terms through the typed term
 * constructors, collects the clauses of FORMULA sections and appends the
 * command records of TEST sections while it reads.
 *
 * A script is one or more sections in any order. A FORMULA is a conjunction
 * of clauses (AND binds looser than OR); a clause is a disjunction of
 * literals, where parentheses may group a part of it; a literal is an atom,
 * NOT and an atom, or two terms joined by "!=". Terms: "^" binds tightest,
 * then unary minus, then "*" and "/", then "+" and "-"; the binary
 * operators are left-associative; the exponent and the divisor are integer
 * numerals.
 *
 * Identifiers come from the scanner already classified (a name not declared
 * yet, a Boolean name, any other declared name), which keeps the grammar
 * LR(1): a Boolean name is an atom, any other name a term. Declarations
 * take effect when their entry is reduced, which happens before the first
 * token after the next one is read, so every later section sees them.
 *
 * Syntax errors end the run at once through pa_error (status 255). The
 * parser stack starts with 200 entries and doubles when full, up to 500000;
 * a deeper parse ends with "parser stack overflow". Lists are
 * left-recursive and take no stack of their own.
 */

%code requires {
#include "frontend/test_script_reader.h"
#include "terms/term_bank.h"
#include "util/type_codes.h"
#include "util/vec.h"
}

%code top {
#include <cstdlib>
#include <cstring>

#include "frontend/input_reader.h"
#include "frontend/reader_support.h"
#include "frontend/test_script.h"
#include "frontend/test_script_reader.h"
#include "terms/term_api.h"
#include "util/msg.h"
#include "util/pool.h"
}

%define api.prefix {pap_}
%define api.pure full
%define api.token.prefix {PAT_}
%define parse.error simple
%expect 0
/* Canonical LR(1) tables that reduce only on a lookahead that may follow
   there: a token that cannot come next is reported as a parse error before
   any action runs on the input before it, so no declaration, name or type
   error, or clause of the solver comes first. */
%define lr.type canonical-lr
%define lr.default-reduction accepting

%union {
    pa_name name;   /* identifier or numeral: text (owned) and line */
    tb_type type;
    vec *list;      /* names (char *), type codes or argument terms, in source order */
    tb_term *term;
    int code;       /* solver code */
}

%code {
#define YYINITDEPTH 200
#define YYMAXDEPTH 500000
#define YYMALLOC pool_xmalloc
#define YYFREE std::free

namespace {

int pap_lex(PAP_STYPE *value);
void pap_error(const char *message);

const pa_name no_number = {nullptr, 0};

vec *list_of(void *item) {
    vec *v = vec_new();
    vec_push(v, item);
    return v;
}

}  // namespace
}

%token VAR FORMULA CONST TEST BOOLEAN INTEGER REAL WORD OBJECT TRUE FALSE
%token ITE XOR NAND IFF IMPLIES OR AND NOT
%token SOLVER_EQ SOLVER_NL SOLVER_LT SOLVER_LP
%token ASS_TRUE ASS_FALSE CC_POS CC_NEG NF SET_BT BT IMPLIED PRINTSYSTEM PRINTSOLUTION
%token EQ NE LE GE LT GT
%token <name> NEWNAME BOOLNAME NAME INTNUM DECNUM

%type <name> name function_name
%type <type> type
%type <list> name_list type_spec type_product arg_list
%type <term> atom patom sum product unary power primary
%type <code> solver

%start script

%%

script
    : section
    | script section
    ;

section
    : VAR decl_list
    | CONST name_list           { pa_declare_consts($2); }
    | FORMULA formula           { pa_end_formula(); }
    | TEST command_list
    ;

/* ---- Declarations ------------------------------------------------------ */

decl_list
    : %empty
    | decl_list decl
    ;

decl
    : name_list ':' type_spec   { pa_declare($1, $3); }
    ;

/* A plain type is a list of one; a function type lists the argument types
   in source order and the result type last. */
type_spec
    : type                          { $$ = list_of(rd_type_item($1)); }
    | type_product IMPLIES type     { $$ = $1; vec_push($$, rd_type_item($3)); }
    ;

type_product
    : type                      { $$ = list_of(rd_type_item($1)); }
    | type_product '*' type     { $$ = $1; vec_push($$, rd_type_item($3)); }
    ;

type
    : BOOLEAN       { $$ = TB_BOOLEAN; }
    | INTEGER       { $$ = TB_INT; }
    | REAL          { $$ = TB_REAL; }
    | OBJECT        { $$ = TB_OBJECT; }
    ;

/* A name being declared may be new or already declared (a repeated
   declaration is checked against the first one). */
name_list
    : name                  { $$ = list_of($1.text); }
    | name_list ',' name    { $$ = $1; vec_push($$, $3.text); }
    ;

name
    : NEWNAME
    | BOOLNAME
    | NAME
    ;

/* ---- Formulas ---------------------------------------------------------- */

formula
    : clause
    | formula AND clause
    ;

clause
    : disjunction               { pa_end_clause(); }
    ;

disjunction
    : item
    | disjunction OR item
    ;

item
    : literal
    | '(' disjunction ')'
    ;

literal
    : atom              { pa_add_literal($1, 0); }
    | NOT patom         { pa_add_literal($2, 1); }
    | sum NE sum        { tb_term *eq = tb_mk_eq(drv_bank, $1, $3); pa_add_literal(eq, 1); }
    ;

/* An atom in parentheses. At the level of a clause the parentheses belong
   to the clause's grouping instead, which reads the same. */
patom
    : atom                  { $$ = $1; }
    | '(' patom ')'         { $$ = $2; }
    ;

atom
    : BOOLNAME              { $$ = pa_bool_atom($1); }
    | TRUE                  { $$ = tb_mk_true(drv_bank); }
    | FALSE                 { $$ = tb_mk_false(drv_bank); }
    | sum EQ sum            { $$ = tb_mk_eq(drv_bank, $1, $3); }
    | sum LE sum            { $$ = tb_mk_le(drv_bank, $1, $3); }
    | sum GE sum            { $$ = tb_mk_le(drv_bank, $3, $1); }
    | sum LT sum            { $$ = tb_mk_lt(drv_bank, $1, $3); }
    | sum GT sum            { $$ = tb_mk_lt(drv_bank, $3, $1); }
    ;

sum
    : product               { $$ = $1; }
    | sum '+' product       { $$ = tb_mk_add(drv_bank, $1, $3); }
    | sum '-' product       { $$ = tb_mk_sub(drv_bank, $1, $3); }
    ;

product
    : unary                 { $$ = $1; }
    | product '*' unary     { $$ = tb_mk_mul(drv_bank, $1, $3); }
    | product '/' INTNUM    { $$ = pa_divide($1, $3); }
    ;

unary
    : power                 { $$ = $1; }
    | '-' unary             { $$ = tb_mk_neg(drv_bank, $2); }
    ;

power
    : primary               { $$ = $1; }
    | power '^' INTNUM      { $$ = pa_power($1, $3); }
    ;

primary
    : NAME                  { $$ = pa_use_name($1); }
    | NEWNAME               { $$ = pa_use_name($1); }
    | INTNUM                { $$ = pa_number($1); }
    | DECNUM                { $$ = pa_number($1); }
    | function_name '(' arg_list ')'    { $$ = pa_apply($1, $3); }
    | '(' sum ')'           { $$ = $2; }
    ;

function_name
    : NAME
    | NEWNAME
    ;

arg_list
    : sum                   { $$ = list_of($1); }
    | arg_list ',' sum      { $$ = $1; vec_push($$, $3); }
    ;

/* ---- Commands ---------------------------------------------------------- */

command_list
    : %empty
    | command_list command
    ;

command
    : solver ':' ASS_TRUE '(' patom ')'     { pa_add_command($1, PA_CMD_ASS_TRUE, $5, no_number); }
    | solver ':' ASS_FALSE '(' patom ')'    { pa_add_command($1, PA_CMD_ASS_FALSE, $5, no_number); }
    | solver ':' CC_POS                     { pa_add_command($1, PA_CMD_CC_POS, nullptr, no_number); }
    | solver ':' CC_NEG                     { pa_add_command($1, PA_CMD_CC_NEG, nullptr, no_number); }
    | solver ':' NF '(' patom ')'           { pa_add_command($1, PA_CMD_NF, $5, no_number); }
    | solver ':' SET_BT '(' INTNUM ')'      { pa_add_command($1, PA_CMD_SET_BT, nullptr, $5); }
    | solver ':' BT '(' INTNUM ')'          { pa_add_command($1, PA_CMD_BT, nullptr, $5); }
    | solver ':' IMPLIED                    { pa_add_command($1, PA_CMD_IMPLIED, nullptr, no_number); }
    | solver ':' PRINTSYSTEM                { pa_add_command($1, PA_CMD_PRINTSYSTEM, nullptr, no_number); }
    | solver ':' PRINTSOLUTION              { pa_add_command($1, PA_CMD_PRINTSOLUTION, nullptr, no_number); }
    ;

solver
    : SOLVER_EQ     { $$ = PA_SOLVER_EQ; }
    | SOLVER_LP     { $$ = PA_SOLVER_LP; }
    | SOLVER_LT     { $$ = PA_SOLVER_LT; }
    | SOLVER_NL     { $$ = PA_SOLVER_NL; }
    ;

%%

namespace {

// Hands the scanner's token to the parser with, for identifiers and
// numerals, the ownership of its text and the line it is on.
int pap_lex(PAP_STYPE *value) {
    int token = pa_lex();
    value->name = {pa_token_value, pa_line};
    pa_token_value = nullptr;
    return token;
}

// The parser's own messages become the language's: a stack that cannot grow
// further is an overflow, anything else a parse error.
void pap_error(const char *message) {
    pa_error(std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error");
}

}  // namespace

int pa_parse() {
    if (!pa_active()) msg_internal("frontend/test_script_grammar", __LINE__, "script reader used before pa_run set it up");
    return pap_parse();
}
