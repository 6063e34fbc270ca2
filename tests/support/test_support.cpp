// Helpers shared by the client's tests.
#include "test_support.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

TempDir::TempDir() {
  char cwd[4096];
  // If getcwd fails, old_cwd_ stays empty and the destructor does not change directory back.
  if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
  char tmpl[] = "/tmp/tolvar-test-XXXXXX";
  // mkdtemp replaces the XXXXXX with unique characters and creates the folder, so parallel test
  // runs get separate folders.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempDir::~TempDir() {
  // The previous directory is restored before deleting, so the folder being removed is no longer
  // the working directory. Failures of either step are ignored.
  if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
  }
  std::string cmd = "rm -rf '" + path_ + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

void TempDir::write(const std::string &relpath, const std::string &content) const {
  std::string full = path_ + "/" + relpath;
  // Each parent folder is made in turn by cutting at every slash after the folder prefix. For
  // "a/b/c.txt", a is made first, then a/b. A folder that already exists is left as it is.
  for (size_t i = path_.size() + 1; i < full.size(); i++)
    if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
  std::ofstream(full, std::ios::binary) << content;
}

std::string TempDir::read(const std::string &relpath) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path_ + "/" + relpath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string &relpath) const { return access((path_ + "/" + relpath).c_str(), F_OK) == 0; }

std::string runtime_dir() { return TOLVAR_RUNTIME_DIR; }
std::string source_dir() { return TOLVAR_SOURCE_DIR; }
