// The tests' own system layer (in place of src/core/system.cpp): message boxes are
// recorded, the wall clock is a number the test sets, pauses take no time and shown
// pages are recorded. Linked into every test program of the client.
#pragma once
#include <allegro.h>
#include <string>
#include <vector>

// Every message box text since the test began (gtest tests: cleared per test).
extern std::vector<std::string> captured_messages;
// The wall clock in seconds; tests move it.
extern long fake_seconds;
// Every page put on display.
extern std::vector<BITMAP *> shown_pages;
