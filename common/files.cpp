// Whole-file reading and writing for the shared formats; every file is opened close-on-exec.
#include "common/files.h"

#include <cstdio>

bool file_read_all(const std::string &path, std::vector<uint8_t> &out) {
  out.clear();
  FILE *f = fopen(path.c_str(), "rbe");
  if (!f) return false;
  uint8_t chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool file_write_all(const std::string &path, const void *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wbe");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}
