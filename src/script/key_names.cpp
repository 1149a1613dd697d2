/*
 * Translates between key names and virtual-key codes in both directions, and modifier names to
 * hotkey flags. Both key directions share one table of fixed names, while letters, digits,
 * function keys and keypad digits are computed or indexed from their ranges. The functions keep no
 * changing state, and the names handed out point into constant data, so they stay valid.
 */
#include "script/key_names.h"

#include "script/statement_text.h"

namespace tamblo {

namespace {

struct FixedKey {
  std::string_view name;
  int32_t code;
};

// Order matters where two names share a code, because VkToKeyName takes the first: 109 gives
// SUBTRACT, not "-s". A new alias belongs after the name that should be reported.
constexpr FixedKey kFixedKeys[] = {
    {"anykey", 0},     {"TAB", 9},      {"CONTROL", 17},    {"SHIFT", 16},  {"CAPITAL", 20},  {"SPACE", 32},
    {"MENU", 18},      {"LWIN", 91},    {"RWIN", 92},       {"APPS", 93},   {"UPK", 38},      {"LEFT", 37},
    {"RIGHT", 39},     {"DOWN", 40},    {"BACK", 8},        {"RETURN", 13}, {"ESCAPE", 27},   {"DELETE", 46},
    {"INSERT", 45},    {"HOME", 36},    {"END", 35},        {"NEXT", 34},   {"PRIOR", 33},    {"PAUSE", 19},
    {"SUBTRACT", 109}, {"DIVIDE", 111}, {"MULTIPLY", 106},  {"ADD", 107},   {"DECIMAL", 110}, {"`", 192},
    {"-", 189},        {"=", 187},      {"\\", 220},        {"[", 219},     {"]", 221},       {";", 186},
    {"'", 222},        {",", 188},      {".", 190},         {"/", 191},     {"NumLock", 144}, {"/s", 111},
    {"*s", 106},       {"-s", 109},     {"\xBC\xD3s", 107}, {".s", 110},
};

}  // namespace

int32_t KeyNameToVk(std::string_view name) {
  // A letter is the commonest name and none of the fixed names: answered
  // before the 46 comparisons (the groups below never overlap, so their
  // order does not change a result).
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<unsigned char>(name[0]);
  for (const FixedKey& key : kFixedKeys) {
    if (key.name == name) return key.code;
  }
  // F1..F12
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    bool digits = true;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') digits = false;
      // A character that is no digit spoils n, but digits is false by then and n goes unused.
      n = n * 10 + (name[i] - '0');
    }
    // F5 gives 111 + 5 = 116 and F12 gives 123. F05 is refused for its leading zero and F13 for
    // its range.
    if (digits && name[1] != '0' && n >= 1 && n <= 12) return 111 + n;
  }
  // keypad digits "0s".."9s"
  if (name.size() == 2 && name[0] >= '0' && name[0] <= '9' && name[1] == 's') return 96 + (name[0] - '0');
  int32_t value;
  // The main row's digits: 7 gives 48 + 7 = 55, while 10 is out of range and names no key.
  if (TryTextToInteger(name, value) && value >= 0 && value <= 9) return 48 + value;
  return kNoKeyCode;
}

std::string_view VkToKeyName(int32_t vk) {
  static constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                       "F7", "F8", "F9", "F10", "F11", "F12"};
  static constexpr std::string_view kCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view kKeypadDigits[] = {"0s", "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s"};
  // Code 116 picks index 4, "F5".
  if (vk >= 112 && vk <= 123) return kFunctionKeys[vk - 112];
  if (vk >= 96 && vk <= 105) return kKeypadDigits[vk - 96];
  if (vk >= '0' && vk <= '9') return kCharacters.substr(static_cast<size_t>(vk - '0'), 1);
  // Letters follow the ten digits in kCharacters: 'C' is 67, and 67 - 65 + 10 = 12 is its place.
  if (vk >= 'A' && vk <= 'Z') return kCharacters.substr(static_cast<size_t>(vk - 'A' + 10), 1);
  for (const FixedKey& key : kFixedKeys) {
    // Code 0 is excluded, so "anykey" is accepted as a name but never reported for a key.
    if (key.code == vk && vk != 0) return key.name;
  }
  return {};
}

// The values equal the MOD_ flags of RegisterHotKey. The key table's spellings CONTROL and MENU
// are not accepted here.
int32_t ModifierNameToFlag(std::string_view name) {
  if (name == "CTRL") return 2;
  if (name == "SHIFT") return 4;
  if (name == "ALT") return 1;
  return kNoModifierFlag;
}

}  // namespace tamblo
