// ViewerRecorder: the program registered for ".pdf" in the test prefix. It writes the
// arguments the shell started it with to C:\zvtest\viewer.txt and exits.
#include <cstdio>

int main(int argc, char** argv) {
    std::FILE* out = std::fopen("C:\\zvtest\\viewer.tmp", "wb");
    if (out == nullptr) return 1;
    std::fprintf(out, "argc=%d\n", argc);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "argv[%d]=%s\n", i, argv[i]);
    std::fclose(out);
    // Renamed when complete, so the reader never sees half a record.
    std::remove("C:\\zvtest\\viewer.txt");
    return std::rename("C:\\zvtest\\viewer.tmp", "C:\\zvtest\\viewer.txt") == 0 ? 0 : 1;
}
