// Text tables the client reads: the credits, the context help and the other data/ files.
#include "assets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The credits window is 100 pixels wide: 20 characters of the 5-pixel font a line.
static const int CREDITS_COLUMNS = 20;

// Pads a line on the left so it sits in the middle of the 20 credit columns. Integer halving
// rounds the pad down, so any odd spare column ends up on the right: "Design" (6 characters) gets
// (20 - 6) / 2 = 7 spaces, and "a small online" (14) gets 3.
static std::string _centred(const std::string &line) {
  // The size test keeps the unsigned subtraction from wrapping. A line of 20 or more characters
  // gets no pad and is kept whole, not cut. "Thanks for playing!" (19) gets (20 - 19) / 2 = 0
  // spaces.
  size_t pad = line.size() < (size_t)CREDITS_COLUMNS ? (CREDITS_COLUMNS - line.size()) / 2 : 0;
  return std::string(pad, ' ') + line;
}

// Writes data/credits.txt with one centred text line per entry, in list order. Each line ends in a
// newline.
static void _build_credits(AssetContext &ctx) {
  // Static, so the list is built once on the first call. An empty entry becomes a blank line in
  // the credits.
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
  // Empty entries are centred too: (20 - 0) / 2 gives 10 spaces. So the blank lines, including the
  // trailing ones, hold 10 spaces each rather than being bare newlines.
  for (const std::string &l : lines) text += _centred(l) + "\n";
  asset_write_file(ctx, "data/credits.txt", text);
}

// The context help, data/help.txt: pages of exactly 16 lines, drawn as a grid of
// 64 columns (5 pixels each) by 16 rows. "#" and a key letter (A B X Y a b x y L
// R) draw that key's 12 x 12 picture over the columns around the letter, so each
// mark has a space on both sides. Page 0 is walking about, 1 combat mode, 2 the
// main menu, 3 the stat buttons, 4 the item list, 5 the hotkey picker, 6 the loot
// dialog. The controls are named by their default keys (README: Keys).
static const int HELP_PAGE_LINES = 16;
// Counted in characters of the string, so each "#" mark and its key letter count as two columns
// toward the limit of 62.
static const size_t HELP_LINE_MAX = 62;  // of 64 columns: one spare at each edge

// A page's number is its position in this list. Each inner list must hold exactly HELP_PAGE_LINES
// entries, and each entry at most HELP_LINE_MAX characters; _build_help enforces both when the
// tool runs.
static const std::vector<std::vector<std::string>> HELP_PAGES = {
    {
        "                 WALKING ABOUT",
        "",
        " Arrow keys   walk about the map.",
        " Space        combat mode on and off (the frames turn red).",
        "  #b          (S) open or close the main menu.",
        "  #L  #R      (Q and W together) sit down and rest.",
        "  #L  #y      (Q and X together) regenerate HP and MP.",
        "  #L  #a      hold Q with A, Z or S to shift your aura",
        "  #L  #x      to red, green or blue. The gauge right of",
        "  #L  #b      the bars: filled now, the line its target.",
        "  #R          (W held) show the names of those near by.",
        " Enter        chat to those near by; Enter again sends it.",
        "              A line that starts with a hash goes to all.",
        " F5 PvP on/off   F6 HP bars   F7 cooldowns   F2 ping",
        " Esc          leave the game.",
        "                               Any key closes this help.",
    },
    {
        "                 COMBAT MODE",
        "",
        " Walk up to a monster and face it, then:",
        "  #x          (Z) strike; hold it to keep striking.",
        "  #a          (A) strong strike; it uses stamina.",
        " Top left: red HP, blue MP, yellow stamina.",
        "",
        " Hotkeys: hold  #b  (S) and press a second key:",
        "  #b  #a      hotkey 1         #b  #x      hotkey 3",
        "  #b  #y      hotkey 4         #b alone:   hotkey 2",
        " Hold an arrow key as well for hotkeys 5 to 8.",
        " The panel beside the bars shows their cooldowns.",
        "  #L  #y      (Q and X) regenerate after the fight.",
        " F5           PvP mode: other players can be fought.",
        " Space        back to walking about.",
        "                               Any key closes this help.",
    },
    {
        "                 MAIN MENU",
        "",
        " The menu on the right lists what you can look at.",
        " Bright entries can be chosen; dim ones are not open yet.",
        "",
        " Up, Down     move the highlight.",
        "  #x   #a     (Z or A) choose the highlighted entry.",
        "  #b          (S) close the menu.",
        "",
        " Status       raise your stats with free points.",
        " Item         your items, loot and hotkeys.",
        "",
        " Left: your character, level, stats and free points.",
        " While the menu is open you stand still.",
        "",
        "                               Any key closes this help.",
    },
    {
        "                 RAISING STATS",
        "",
        " The bobbing button marks the stat you are on.",
        " Up, Down     move to another stat.",
        "  #x   #a     (Z or A) raise it by one point.",
        "  #y          (X) back to the menu list.",
        "",
        " Each point costs free points: 1 while the stat is",
        " below 10, 2 from 10 to 19, 3 from 20 to 29, and so on.",
        " Every new level brings more free points.",
        "",
        " Strength, Vitality, Dexterity, Agility, Intelligence",
        " and Will make your character; the server keeps them",
        " with your character from one visit to the next.",
        "",
        "                               Any key closes this help.",
    },
    {
        "                 ITEMS",
        "",
        " Tabs: USE (potions and such), EQP (what you wear),",
        " ETC (other things), BAG (loot waiting to be taken).",
        "  #L  #R      (Q, W) the tab to the left or right.",
        " Up, Down     choose an entry; the box below tells",
        "              what it is.",
        "  #x          (Z) use it, or open the loot on BAG.",
        "  #a          (A) put a USE item on a hotkey.",
        "  #y          (X) back to the menu.",
        "",
        " Items used from a hotkey need no menu: in combat",
        " mode hold  #b  (S) and press  #a ,  #x  or  #y .",
        "",
        "",
        "                               Any key closes this help.",
    },
    {
        "                 HOTKEYS",
        "",
        " The grid shows your sixteen hotkeys in two rows.",
        " Arrow keys   move the flashing cursor.",
        "  #x          (Z) put the item on that hotkey.",
        "  #y          (X) back to the item list.",
        "",
        " In combat mode, hold  #b  (S) and press:",
        "  #a          hotkey 1         #x          hotkey 3",
        "  #y          hotkey 4         S alone:    hotkey 2",
        " With an arrow key held as well: hotkeys 5 to 8.",
        "",
        " A hotkey cools down after use; its gauge beside the",
        " bars fills up again as it gets ready.",
        "",
        "                               Any key closes this help.",
    },
    {
        "                 TAKING LOOT",
        "",
        " A monster left something behind. Choose how many",
        " to take; the rest stays in the bag for now.",
        "",
        " Left, Right  fewer or more.",
        "  #x          (Z) take that many.",
        "  #a          (A) take them all.",
        "  #y          (X) back to the item list.",
        "",
        " What you took is listed below the numbers, and the",
        " items wait for you in your inventory.",
        "",
        "",
        "",
        "                               Any key closes this help.",
    },
};

static void _build_help(AssetContext &ctx) {
  std::string text;
  for (size_t i = 0; i < HELP_PAGES.size(); i++) {
    const std::vector<std::string> &page = HELP_PAGES[i];
    // A page with the wrong line count stops the whole tool with exit status 1. Since the file is
    // written only after the loop, no help file is written in that case.
    if ((int)page.size() != HELP_PAGE_LINES) {
      fprintf(stderr, "help page %zu has %zu lines, not %d\n", i, page.size(), HELP_PAGE_LINES);
      exit(1);
    }
    for (const std::string &l : page) {
      // Any over-long line also stops the tool. The message names the page and prints the
      // offending line so it can be found in HELP_PAGES.
      if (l.size() > HELP_LINE_MAX) {
        fprintf(stderr, "help page %zu: line too long: %s\n", i, l.c_str());
        exit(1);
      }
      // Lines are kept as written, without padding to 62 or 64 columns; only the newline is added.
      text += l + "\n";
    }
  }
  // Reached only when all pages passed both checks.
  asset_write_file(ctx, "data/help.txt", text);
}

// Builds both text tables: the credits first, then the help.
void build_text_data(AssetContext &ctx) {
  _build_credits(ctx);
  // Because the credits are built first, a help page that fails its checks exits after
  // data/credits.txt has already been handed to asset_write_file.
  _build_help(ctx);
}
