// Text tables the client reads: the credits and the other data/ files.
#include "assets.h"

#include <string>
#include <vector>

// The credits window is 100 pixels wide: 20 characters of the 5-pixel font a line.
static const int CREDITS_COLUMNS = 20;

static std::string _centred(const std::string &line) {
  size_t pad = line.size() < (size_t)CREDITS_COLUMNS ? (CREDITS_COLUMNS - line.size()) / 2 : 0;
  return std::string(pad, ' ') + line;
}

static void _build_credits(AssetContext &ctx) {
  static const std::vector<std::string> lines = {
      "TOLVAR",
      "",
      "a small online",
      "action RPG",
      "",
      "- team -",
      "",
      "Design",
      "The Tolvar team",
      "",
      "Client code",
      "The Tolvar team",
      "",
      "Server code",
      "The Tolvar team",
      "",
      "Art and maps",
      "drawn by code",
      "",
      "- built with -",
      "",
      "Allegro 4",
      "graphics, input,",
      "and datafiles",
      "",
      "Lua 5.1",
      "item scripts",
      "",
      "SQLite",
      "accounts",
      "",
      "libsodium",
      "passwords",
      "",
      "GoogleTest",
      "tests",
      "",
      "",
      "Thanks for playing!",
      "",
      "",
  };
  std::string text;
  for (const std::string &l : lines) text += _centred(l) + "\n";
  asset_write_file(ctx, "data/credits.txt", text);
}

void build_text_data(AssetContext &ctx) { _build_credits(ctx); }
