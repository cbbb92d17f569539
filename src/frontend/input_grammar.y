/* Grammar of the input language: an LALR(1) parser that builds the formula
 * and the declarations through the typed term constructors while it reads.
 *
 * An input is one or more sections (VAR, DEFINE, CONST, FORMULA) in any
 * order. Declarations take effect when their entry is reduced, so a name is
 * usable in every later section. Syntax errors end the run at once through
 * pb_error (status 255); declaration and type errors end it with exit code 2
 * after "line %d, column %d: " and their message. Before each constructor
 * call the position of the construct (the operator token, the name, the
 * keyword) is recorded, so a type error that the constructor reports names
 * that line and column.
 *
 * The parser stack starts with 200 entries and doubles when full, up to
 * 10000; a deeper parse ends with "parser stack overflow". Right-recursive
 * lists and right-associative operators use one or two entries per element.
 */

%code requires {
#include "terms/term_bank.h"
#include "util/type_codes.h"
#include "util/vec.h"
}

%code top {
#include <cstdlib>
#include <cstring>

#include "frontend/input_reader.h"
#include "frontend/reader_support.h"
#include "terms/term_api.h"
#include "util/msg.h"
#include "util/pool.h"
}

%define api.prefix {pbp_}
%define api.pure full
%define api.token.prefix {PB_}
%define parse.error simple
%locations
%expect 0
/* Reduce only on a lookahead that may follow: a token that cannot come next
   is reported as a parse error before any action runs on the input before
   it, instead of after actions that may report a type error first. */
%define lr.default-reduction accepting

%union {
    char *text;   /* identifier or numeral text, or a built fraction "n/d"; owned */
    tb_type type;
    vec *list;    /* names (char *), type codes or argument terms; see each rule */
    tb_term *term;
}

%code {
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC pool_xmalloc
#define YYFREE std::free

namespace {

int pbp_lex(PBP_STYPE *value, PBP_LTYPE *where);
void pbp_error(PBP_LTYPE *where, const char *message);

void at(const PBP_LTYPE &where) { pb_set_error_position({where.first_line, where.first_column}); }

// The value of a digit string, saturated at INT_MAX: every count the
// grammar reads (widths, bit positions) has limits far below that, so a
// saturated value is refused like the number it stands for.
int read_count(const char *digits) {
    int v;
    rd_read_count(digits, &v);
    return v;
}

// The value of a digit string modulo m (m > 0), exact for any length.
int read_modulo(const char *digits, unsigned m) {
    unsigned long r = 0;
    for (const char *p = digits; *p; ++p) r = (r * 10 + static_cast<unsigned>(*p - '0')) % m;
    return static_cast<int>(r);
}

// Starts an input error at a position: records it and prints
// "line %d, column %d: "; the caller prints the message and ends the run
// with input_error_end.
void input_error_begin(const PBP_LTYPE &where) {
    at(where);
    msg_begin_fatal();
    pb_print_position(msg_err);
}

[[noreturn]] void input_error_end() { msg_error(QN_EXIT_INPUT, "Syntax error"); }

// A width given with WORD; the constructors' width check refuses a width
// outside 1..65535, at the WORD keyword.
tb_type word_type(const PBP_LTYPE &where, const char *digits) {
    at(where);
    return tb_word_type(drv_bank, read_count(digits));
}

// Rotation amount of `w` by the digit string: reduced modulo the word's
// width (rotating by the width is the identity), so that any amount the
// input can spell is exact. A non-word is left to the constructor's check.
int rotation_amount(const tb_term *w, const char *digits) {
    tb_type t = sig_term_type(drv_signature, w);
    if (tb_is_word_type(t) && tb_word_width(t) > 0) return read_modulo(digits, tb_word_width(t));
    return read_count(digits);
}

// Joins a FORMULA section to the formulas read before it. The first section
// must be Boolean, as the conjunction checks every later one: a later
// section that is not is the conjunction's right-hand argument error, at the
// position of the section's formula.
void add_formula_section(const PBP_LTYPE &where, tb_term *f) {
    if (!drv_formula) {
        if (sig_term_type(drv_signature, f) != TB_BOOLEAN) {
            input_error_begin(where);
            std::fputs("The formula of a FORMULA section is not Boolean\n", msg_err);
            input_error_end();
        }
        drv_formula = f;
        return;
    }
    at(where);
    drv_formula = tb_mk_and(drv_bank, drv_formula, f);
}

}  // namespace
}

%token VAR DEFINE CONST FORMULA INTEGER WORD BOOLEAN REAL OBJECT
%token ASSIGN LE GE NE IMPLIES IFF AND OR NOT XOR NAND TRUE FALSE
%token EQ ROTR ROTL LT GT PLUS MINUS TIMES DIV POW ITE FRAC
%token <text> IDENT INTNUM DECNUM

%type <text> name integer rational number
%type <type> type
%type <list> type_spec function_type type_product name_list opt_args arg_list
%type <term> formula implication disjunction conjunction negation equality
%type <term> comparison sum product unary power primary

%start input

%%

input
    : section
    | input section
    ;

section
    : var_section
    | define_section
    | const_section
    | formula_section
    ;

const_section
    : CONST name_list       { at(@1); pb_declare_consts($2); }
    ;

var_section
    : VAR decl_list
    ;

decl_list
    : %empty
    | decl decl_list
    ;

decl
    : name_list ':' type_spec   { at(@2); pb_declare($1, $3); }
    ;

define_section
    : DEFINE def_list
    ;

def_list
    : %empty
    | def def_list
    ;

def
    : name ':' type ASSIGN formula  { at(@2); pb_define($1, $3, $5); std::free($1); }
    ;

type_spec
    : type              { $$ = vec_new(); vec_push($$, rd_type_item($1)); }
    | function_type     { $$ = $1; }
    ;

type
    : BOOLEAN           { $$ = TB_BOOLEAN; }
    | INTEGER           { $$ = TB_INT; }
    | REAL              { $$ = TB_REAL; }
    | OBJECT            { $$ = TB_OBJECT; }
    | WORD '(' integer ')'  { $$ = word_type(@1, $3); std::free($3); }
    ;

/* The result type is pushed last, above the argument types; popping after
   the result yields the arguments from the first to the last. */
function_type
    : type_product IMPLIES type { $$ = $1; vec_push($$, rd_type_item($3)); }
    ;

type_product
    : type                      { $$ = vec_new(); vec_push($$, rd_type_item($1)); }
    | type TIMES type_product   { $$ = $3; vec_push($$, rd_type_item($1)); }
    ;

formula_section
    : FORMULA formula   { add_formula_section(@2, $2); }
    ;

formula
    : implication               { $$ = $1; }
    | implication IFF formula   { at(@2); $$ = tb_mk_iff(drv_bank, $1, $3); }
    ;

implication
    : disjunction                       { $$ = $1; }
    | disjunction IMPLIES implication   { at(@2); $$ = tb_mk_implies(drv_bank, $1, $3); }
    ;

disjunction
    : conjunction                   { $$ = $1; }
    | disjunction OR conjunction    { at(@2); $$ = tb_mk_or(drv_bank, $1, $3); }
    | disjunction XOR conjunction   { at(@2); $$ = tb_mk_xor(drv_bank, $1, $3); }
    ;

conjunction
    : negation                      { $$ = $1; }
    | conjunction AND negation      { at(@2); $$ = tb_mk_and(drv_bank, $1, $3); }
    | conjunction NAND negation     { at(@2); $$ = tb_mk_nand(drv_bank, $1, $3); }
    ;

negation
    : equality          { $$ = $1; }
    | NOT negation      { at(@1); $$ = tb_mk_not(drv_bank, $2); }
    ;

equality
    : comparison                { $$ = $1; }
    | equality EQ comparison    { at(@2); $$ = tb_mk_eq(drv_bank, $1, $3); }
    | equality NE comparison    { at(@2); $$ = tb_mk_ne(drv_bank, $1, $3); }
    ;

comparison
    : sum                   { $$ = $1; }
    | comparison LE sum     { at(@2); $$ = tb_mk_le(drv_bank, $1, $3); }
    | comparison LT sum     { at(@2); $$ = tb_mk_lt(drv_bank, $1, $3); }
    | comparison GE sum     { at(@2); $$ = tb_mk_ge(drv_bank, $1, $3); }
    | comparison GT sum     { at(@2); $$ = tb_mk_gt(drv_bank, $1, $3); }
    ;

sum
    : product               { $$ = $1; }
    | sum PLUS product      { at(@2); $$ = tb_mk_add(drv_bank, $1, $3); }
    | sum MINUS product     { at(@2); $$ = tb_mk_sub(drv_bank, $1, $3); }
    ;

product
    : unary                 { $$ = $1; }
    | product TIMES unary   { at(@2); $$ = tb_mk_mul(drv_bank, $1, $3); }
    | product DIV unary {
          at(@2);
          if (($3->flags & TB_NUMERAL) && num_sign(&$3->value) == 0) {
              input_error_begin(@2);
              std::fputs("Division by zero attempted\n", msg_err);
              input_error_end();
          }
          $$ = tb_mk_div(drv_bank, $1, $3);
      }
    ;

unary
    : power             { $$ = $1; }
    | MINUS unary       { at(@1); $$ = tb_mk_neg(drv_bank, $2); }
    ;

power
    : primary               { $$ = $1; }
    | power ROTR integer    { at(@2); $$ = tb_mk_rotr(drv_bank, $1, rotation_amount($1, $3)); std::free($3); }
    | power ROTL integer    { at(@2); $$ = tb_mk_rotl(drv_bank, $1, rotation_amount($1, $3)); std::free($3); }
    | primary POW integer {
          at(@2);
          tb_term *exponent = tb_mk_number(drv_bank, $3);
          std::free($3);
          $$ = tb_mk_pow(drv_bank, $1, exponent);
      }
    ;

primary
    : name              { at(@1); $$ = pb_use_name($1); std::free($1); }
    | number            { at(@1); $$ = tb_mk_number(drv_bank, $1); std::free($1); }
    | TRUE              { at(@1); $$ = tb_mk_true(drv_bank); }
    | FALSE             { at(@1); $$ = tb_mk_false(drv_bank); }
    | name '(' opt_args ')' { at(@1); $$ = tb_mk_app(drv_bank, $1, $3); std::free($1); }
    | '(' formula ')'   { $$ = $2; }
    | name '[' integer ':' integer ']' {
          at(@1);
          tb_term *w = pb_use_name($1);
          $$ = tb_mk_extract(drv_bank, w, read_count($3), read_count($5));
          std::free($1);
          std::free($3);
          std::free($5);
      }
    | '[' arg_list ']'  { at(@1); $$ = tb_mk_word(drv_bank, $2); }
    | ITE '(' formula ',' formula ',' formula ')'   { at(@1); $$ = tb_mk_ite(drv_bank, $3, $5, $7); }
    ;

/* Argument lists hold the last argument at index 0, so popping yields the
   arguments in source order. */
opt_args
    : %empty            { $$ = vec_new(); }
    | arg_list          { $$ = $1; }
    ;

arg_list
    : formula               { $$ = vec_new(); vec_push($$, $1); }
    | formula ',' arg_list  { $$ = $3; vec_push($$, $1); }
    ;

number
    : integer       { $$ = $1; }
    | rational      { $$ = $1; }
    ;

integer
    : INTNUM        { $$ = $1; }
    ;

rational
    : DECNUM        { $$ = $1; }
    | FRAC '(' INTNUM ',' INTNUM ')' {
          if (std::strpbrk($5, "123456789") == nullptr) {
              input_error_begin(@1);
              std::fputs("Division by zero attempted\n", msg_err);
              input_error_end();
          }
          std::size_t n = std::strlen($3), d = std::strlen($5);
          $$ = static_cast<char *>(pool_xmalloc(n + d + 2));
          std::memcpy($$, $3, n);
          $$[n] = '/';
          std::memcpy($$ + n + 1, $5, d + 1);
          std::free($3);
          std::free($5);
      }
    ;

/* Popping yields the names in source order. */
name_list
    : name                  { $$ = vec_new(); vec_push($$, $1); }
    | name ',' name_list    { $$ = $3; vec_push($$, $1); }
    ;

name
    : IDENT         { $$ = $1; }
    ;

%%

namespace {

// Hands the scanner's token to the parser: its start position and, for
// identifiers and numerals, the ownership of its text.
int pbp_lex(PBP_STYPE *value, PBP_LTYPE *where) {
    int token = pb_lex();
    where->first_line = where->last_line = pb_token_location.first_line;
    where->first_column = where->last_column = pb_token_location.first_column;
    value->text = pb_token_value;
    pb_token_value = nullptr;
    return token;
}

// The parser's own messages become the input language's: a stack that
// cannot grow further is an overflow, anything else a parse error.
void pbp_error(PBP_LTYPE *, const char *message) {
    pb_error(std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error");
}

}  // namespace

int pb_parse() {
    if (!drv_bank || !drv_signature || !drv_variables)
        msg_internal("frontend/input_grammar", __LINE__, "reader used before its bank is set");
    int result = pbp_parse();
    if (result == 0 && !drv_formula) drv_formula = tb_mk_true(drv_bank);
    return result;
}
