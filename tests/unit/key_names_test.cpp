/*
 * Checks how key names map to Windows virtual-key codes and back, and how hotkey modifier names
 * map to flags. Lookup by name accepts several spellings of one code, while the way back picks a
 * single name, so the round trip starts from the code. Unknown names give a sentinel value.
 */
#include "script/key_names.h"

#include <gtest/gtest.h>

namespace tamblo {
namespace {

// Digits are also read as numbers, so 07, +7 and $7 all give 48 + 7 = 55. A digit with a trailing
// s is on the keypad: 9s is 96 + 9 = 105.
TEST(KeyNames, FixedAndRuleNames) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"anykey", 0},     {"TAB", 9},      {"CONTROL", 17},   {"SHIFT", 16},  {"CAPITAL", 20},  {"SPACE", 32},
      {"MENU", 18},      {"LWIN", 91},    {"RWIN", 92},      {"APPS", 93},   {"UPK", 38},      {"LEFT", 37},
      {"RIGHT", 39},     {"DOWN", 40},    {"BACK", 8},       {"RETURN", 13}, {"ESCAPE", 27},   {"DELETE", 46},
      {"INSERT", 45},    {"HOME", 36},    {"END", 35},       {"NEXT", 34},   {"PRIOR", 33},    {"PAUSE", 19},
      {"SUBTRACT", 109}, {"DIVIDE", 111}, {"MULTIPLY", 106}, {"ADD", 107},   {"DECIMAL", 110}, {"`", 192},
      {"-", 189},        {"=", 187},      {"\\", 220},       {"[", 219},     {"]", 221},       {";", 186},
      {"'", 222},        {",", 188},      {".", 190},        {"/", 191},     {"NumLock", 144}, {"/s", 111},
      {"*s", 106},       {"-s", 109},     {"加s", 107},      {".s", 110},    {"F1", 112},      {"F10", 121},
      {"F12", 123},      {"0s", 96},      {"9s", 105},       {"A", 65},      {"Z", 90},        {"0", 48},
      {"9", 57},         {"07", 55},      {" 7", 55},        {"+7", 55},     {"$7", 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyNameToVk(c.name), c.code);
  }
  // "加s" is exactly the bytes BC D3 73.
  EXPECT_EQ(std::string("加s"), "\xBC\xD3s");
}

// Case and spacing count: a space is accepted before a digit but not after it, nor around TAB.
TEST(KeyNames, NoKeyNames) {
  const char* names[] = {"ANYKEY", "AnyKey", "a",   "AB",   "10",  "-1",  "",     "+s",   "+",   "UP",  "F13",
                         "f10",    "F0",     "F01", "CTRL", "ALT", "tab", " TAB", "TAB ", "ESC", "10s", "7 "};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KeyNameToVk(name), kNoKeyCode);
  }
}

// The names the simulated desktop's end state gives keys still down.
TEST(KeyNames, NamesOfCodes) {
  EXPECT_EQ(VkToKeyName(17), "CONTROL");
  EXPECT_EQ(VkToKeyName(65), "A");
  EXPECT_EQ(VkToKeyName(48), "0");
  EXPECT_EQ(VkToKeyName(123), "F12");
  EXPECT_EQ(VkToKeyName(109), "SUBTRACT");  // the first of its names
  EXPECT_EQ(VkToKeyName(96), "0s");         // the keypad digits have only their "s" names
  EXPECT_EQ(VkToKeyName(105), "9s");
  EXPECT_EQ(VkToKeyName(0), "");  // "anykey" is no key
  EXPECT_EQ(VkToKeyName(0xA2), "");
  for (int32_t vk = 1; vk < 256; ++vk) {
    SCOPED_TRACE(vk);
    const std::string_view name = VkToKeyName(vk);
    // Codes without a name are skipped, so this proves only that each name given leads back to its
    // code.
    if (!name.empty()) {
      EXPECT_EQ(KeyNameToVk(name), vk);
    }
  }
}

// These are the RegisterHotKey flags, apart from key codes: SHIFT is 4 here but 16 as a key, and
// CTRL is no key name at all.
TEST(KeyNames, Modifiers) {
  EXPECT_EQ(ModifierNameToFlag("CTRL"), 2);
  EXPECT_EQ(ModifierNameToFlag("SHIFT"), 4);
  EXPECT_EQ(ModifierNameToFlag("ALT"), 1);
  for (const char* name : {"ctrl", "CONTROL", "", "WIN", "自启动", "Alt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ModifierNameToFlag(name), kNoModifierFlag);
  }
}

}  // namespace
}  // namespace tamblo
