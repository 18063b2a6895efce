// The program of the layer checks (src/CMakeLists.txt): it calls nothing, so
// that a library linked into it whole must find every symbol it uses in the
// libraries it names.
int main() { return 0; }
