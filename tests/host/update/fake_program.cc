// A stand-in for a program version in the update tests. With the
// self-check option it prints FAKE_VERSION (nothing when that is empty, as
// a program that ends at once); started otherwise it writes
// "started FAKE_VERSION" to the file named by PDV_FAKE_STARTED, if any.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--self-check") == 0) {
    if (FAKE_VERSION[0] != '\0') std::printf("%s\n", FAKE_VERSION);
    return 0;
  }
  const char* started = std::getenv("PDV_FAKE_STARTED");
  if (started != nullptr) {
    FILE* f = std::fopen(started, "w");
    if (f != nullptr) {
      std::fprintf(f, "started %s\n", FAKE_VERSION);
      std::fclose(f);
    }
  }
  return 0;
}
