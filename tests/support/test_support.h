// Helpers shared by the client's tests: captured message boxes, temporary folders, pixels.
#pragma once
#include <allegro.h>
#include <string>
#include <vector>

#include "test_system.h"

// A fresh temporary folder that becomes the working directory while the object
// lives; the previous working directory comes back afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string &path() const { return path_; }
  void write(const std::string &relpath, const std::string &content) const;
  std::string read(const std::string &relpath) const;
  bool exists(const std::string &relpath) const;

 private:
  std::string path_;
  std::string old_cwd_;
};

// The built runtime folder (gfx/, data/) and the source tree.
std::string runtime_dir();
std::string source_dir();
