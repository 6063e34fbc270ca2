// Whole-file reading and writing for the shared formats; every file is opened close-on-exec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool file_read_all(const std::string &path, std::vector<uint8_t> &out);
bool file_write_all(const std::string &path, const void *data, size_t size);
