// Key presses as a console reports them, turned into DOS key codes.
#include <gtest/gtest.h>

#include "platform/vkeys.h"

namespace {

TEST(ConsoleKeyPresses, ExtendedKeysGiveTheirScanCodesWithModifiers) {
  struct Case {
    KeyPress press;
    std::uint8_t code;
  } cases[] = {
      {{0x26}, scan::Up},
      {{0x28, 0, true}, scan::Down},  // Shift adds nothing
      {{0x25, 0, false, true}, scan::CtrlLeft},
      {{0x27, 0, false, true}, scan::CtrlRight},
      {{0x24}, scan::Home},
      {{0x24, 0, false, true}, scan::CtrlHome},
      {{0x23, 0, false, true}, scan::CtrlEnd},
      {{0x21}, scan::PgUp},
      {{0x22, 0, false, true}, scan::CtrlPgDn},
      {{0x2D}, scan::Ins},
      {{0x2E, 0x7F}, scan::Del},
      {{0x70}, scan::F1},
      {{0x79}, scan::F1 + 9},
      {{0x71, 0, true}, scan::ShiftF1 + 1},
      {{0x72, 0, false, true}, scan::CtrlF1 + 2},
      {{0x73, 0, false, false, true}, scan::AltF1 + 3},
      {{0x7A}, scan::F11},
      {{0x09, u'\t', true}, scan::ShiftTab},
  };
  for (const auto& c : cases) {
    // Every case must come back as an extended key; the virtual key is printed with each failure
    // to tell the cases apart.
    auto key = DosKeyOf(c.press);
    ASSERT_TRUE(key.has_value()) << c.press.virtualKey;
    EXPECT_TRUE(key->extended) << c.press.virtualKey;
    EXPECT_EQ(key->code, c.code) << c.press.virtualKey;
  }
}

TEST(ConsoleKeyPresses, CharactersComeInCodePage437) {
  // A press that carries a character gives it in code page 437 as a plain key; code -1 means no
  // key at all, as for a character the code page lacks or for Shift on its own.
  struct Case {
    KeyPress press;
    int code;  // -1: no key
  } cases[] = {
      {{0x41, u'a'}, 'a'},  {{0x0D, u'\r'}, 13},       {{0x1B, 0x1B}, 27},   {{0x09, u'\t'}, 9},
      {{0x08, 8}, 8},       {{0x43, 3, false, true}, 3}, {{0, u'é'}, 0x82}, {{0, u'░'}, 0xB0},
      {{0, u'€'}, -1},      {{0x10, 0, true}, -1},     // Shift alone
  };
  for (const auto& c : cases) {
    auto key = DosKeyOf(c.press);
    if (c.code < 0) {
      // The character is a char16_t, so it is printed as a number.
      EXPECT_FALSE(key.has_value()) << static_cast<int>(c.press.character);
      continue;
    }
    ASSERT_TRUE(key.has_value()) << static_cast<int>(c.press.character);
    EXPECT_FALSE(key->extended);
    EXPECT_EQ(key->code, c.code);
  }
}

}  // namespace
