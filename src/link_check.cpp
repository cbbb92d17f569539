// Link check of one library: the executable is made of every object file of
// the library and links only the libraries that the library itself names, so
// a call from any of its files into a library above it is an undefined
// reference and the build stops. Running it does nothing.
int main() { return 0; }
