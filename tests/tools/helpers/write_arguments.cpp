// Writes its arguments after the first into the file named by the first,
// each followed by a NUL character. Exit status 3 when the file cannot be
// written.
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  std::ofstream out(argv[1], std::ios::binary);
  for (int i = 2; i < argc; ++i) {
    out << argv[i];
    out.put('\0');
  }
  out.close();
  return out.fail() ? 3 : 0;
}
