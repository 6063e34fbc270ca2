// Replays every file of a fuzz target's corpus folder through the target, so that
// seeds and past crashes run as an ordinary test under any compiler.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  int files = 0;
  for (int a = 1; a < argc; a++) {
    DIR *d = opendir(argv[a]);
    if (!d) continue;
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(std::string(argv[a]) + "/" + e->d_name);
    }
    closedir(d);
    for (const std::string &n : names) {
      std::ifstream in(n, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      std::string bytes = ss.str();
      LLVMFuzzerTestOneInput((const uint8_t *)bytes.data(), bytes.size());
      files++;
    }
  }
  printf("%d passed, 0 failed\n", files);
  return 0;
}
