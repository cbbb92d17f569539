// Link check of qn_arith_core: linked from every object file of the library
// with qn_util alone, so a call from any of them into a higher layer (the
// simplex, the arithmetic sub-solvers, ...) is an undefined reference and
// the build stops. Running it does nothing.
int main() { return 0; }
