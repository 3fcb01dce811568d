// Terminal key bytes decoded to DOS key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

// Brace order follows the DecodedKey fields that Show reads, code first and then the extended
// flag: Ch gives a plain character key, and Ex gives an extended key whose code is a DOS scan
// code.
DecodedKey Ch(std::uint8_t c) { return {c, false}; }
DecodedKey Ex(std::uint8_t c) { return {c, true}; }

// Passing true says no more bytes will come, so an incomplete sequence falls back to single keys;
// the check fails if that final pass leaves any byte unused.
std::vector<DecodedKey> DecodeAll(const KeyDecoder& d, std::string_view bytes) {
  std::vector<DecodedKey> keys;
  std::size_t used = d.Decode(bytes, true, keys);
  EXPECT_EQ(used, bytes.size()) << "final decoding must use every byte";
  return keys;
}

// Flattens keys into text so a mismatch prints both whole lists, e.g. {Ex(72), Ch('a')} gives "x72
// c97 ".
std::string Show(const std::vector<DecodedKey>& keys) {
  std::string s;
  for (const DecodedKey& k : keys) s += (k.extended ? "x" : "c") + std::to_string(k.code) + " ";
  return s;
}

// The bytes are a C string, so a case cannot hold a NUL byte; the next test uses std::string for
// that.
struct KeyCase {
  const char* bytes;
  std::vector<DecodedKey> keys;
};

TEST(KeyDecode, CommonTerminalFormsGiveDosCodes) {
  // In the modifier forms, parameter 2 (Shift) leaves the up arrow as 72, while 5 (Ctrl) and 3
  // (Alt) select other DOS codes such as 115 and 152.
  const KeyCase cases[] = {
      // Cursor keys in both modes, and the editing keys.
      {"\x1b[A", {Ex(72)}}, {"\x1bOA", {Ex(72)}}, {"\x1b[B", {Ex(80)}}, {"\x1bOB", {Ex(80)}},
      {"\x1b[C", {Ex(77)}}, {"\x1bOC", {Ex(77)}}, {"\x1b[D", {Ex(75)}}, {"\x1bOD", {Ex(75)}},
      {"\x1b[H", {Ex(71)}}, {"\x1bOH", {Ex(71)}}, {"\x1b[1~", {Ex(71)}}, {"\x1b[7~", {Ex(71)}},
      {"\x1b[F", {Ex(79)}}, {"\x1bOF", {Ex(79)}}, {"\x1b[4~", {Ex(79)}}, {"\x1b[8~", {Ex(79)}},
      {"\x1b[2~", {Ex(82)}}, {"\x1b[3~", {Ex(83)}}, {"\x1b[5~", {Ex(73)}}, {"\x1b[6~", {Ex(81)}},
      // Modifier forms.
      {"\x1b[5;5~", {Ex(132)}}, {"\x1b[6;5~", {Ex(118)}}, {"\x1b[Z", {Ex(15)}},
      {"\x1b[1;5D", {Ex(115)}}, {"\x1b[1;5C", {Ex(116)}}, {"\x1b[1;5H", {Ex(119)}},
      {"\x1b[1;5F", {Ex(117)}}, {"\x1b[1;2A", {Ex(72)}}, {"\x1b[1;3A", {Ex(152)}},
      {"\x1b[5^", {Ex(132)}}, {"\x1b[6^", {Ex(118)}},
      // Function keys.
      {"\x1bOP", {Ex(59)}}, {"\x1bOQ", {Ex(60)}}, {"\x1bOR", {Ex(61)}}, {"\x1bOS", {Ex(62)}},
      {"\x1b[11~", {Ex(59)}}, {"\x1b[12~", {Ex(60)}}, {"\x1b[13~", {Ex(61)}}, {"\x1b[14~", {Ex(62)}},
      {"\x1b[15~", {Ex(63)}}, {"\x1b[17~", {Ex(64)}}, {"\x1b[18~", {Ex(65)}}, {"\x1b[19~", {Ex(66)}},
      {"\x1b[20~", {Ex(67)}}, {"\x1b[21~", {Ex(68)}}, {"\x1b[23~", {Ex(133)}}, {"\x1b[24~", {Ex(134)}},
      {"\x1b[1;2P", {Ex(84)}}, {"\x1b[15;5~", {Ex(98)}}, {"\x1b[21;3~", {Ex(113)}},
      // The Linux console's F1-F5.
      {"\x1b[[A", {Ex(59)}}, {"\x1b[[B", {Ex(60)}}, {"\x1b[[E", {Ex(63)}},
      // The keypad in application mode.
      {"\x1bOM", {Ch(13)}}, {"\x1bOp", {Ch('0')}}, {"\x1bOy", {Ch('9')}}, {"\x1bOk", {Ch('+')}},
  };
  // Decode is called through a const reference, so one decoder serves every case.
  KeyDecoder d;
  // Skipping the first byte keeps the Esc out of the failure message.
  for (const KeyCase& c : cases) EXPECT_EQ(Show(DecodeAll(d, c.bytes)), Show(c.keys)) << c.bytes + 1;
}

TEST(KeyDecode, PlainBytesEscAndUnknownSequences) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<DecodedKey> keys;
  } cases[] = {
      {"characters", "aZ9 ", {Ch('a'), Ch('Z'), Ch('9'), Ch(' ')}},
      {"control characters", "\r\n\t\x03\x19", {Ch(13), Ch(10), Ch(9), Ch(3), Ch(25)}},
      {"byte 127 is Backspace", "\x7f\x08", {Ch(8), Ch(8)}},
      {"NUL", std::string("\0", 1), {Ch(0)}},
      {"lone Esc at the end", "\x1b", {Ch(27)}},
      {"Esc Esc", "\x1b\x1b", {Ch(27), Ch(27)}},
      {"Esc then a letter", "\x1bq", {Ch(27), Ch('q')}},
      {"Esc before a sequence", "\x1b\x1b[A", {Ch(27), Ex(72)}},
      {"unfinished sequence at the end", "\x1b[1;", {Ch(27), Ch('['), Ch('1'), Ch(';')}},
      {"unknown tilde key dropped", "\x1b[99~x", {Ch('x')}},
      {"focus report dropped", "\x1b[Ia", {Ch('a')}},
      {"mouse report dropped", "\x1b[<0;12;5Mb", {Ch('b')}},
      {"bracketed paste marks dropped", "\x1b[200~hi\x1b[201~", {Ch('h'), Ch('i')}},
      {"malformed sequence: Esc is a key", "\x1b[1\x01", {Ch(27), Ch('['), Ch('1'), Ch(1)}},
      {"overlong parameters: Esc is a key", "\x1b[" + std::string(40, '1') + "~",
       [] {
         // Forty parameter digits exceed what the decoder accepts as a sequence, so every byte,
         // the Esc included, comes back as a plain key.
         std::vector<DecodedKey> k{Ch(27), Ch('[')};
         for (int i = 0; i < 40; ++i) k.push_back(Ch('1'));
         k.push_back(Ch('~'));
         return k;
       }()},
      {"UTF-8 letter gives its code page byte", "\xc3\xa9\xe2\x96\x91", {Ch(0x82), Ch(0xB0)}},
      {"UTF-8 without a code page byte dropped", "\xe2\x82\xac!", {Ch('!')}},
      {"stray high bytes are keys", "\x82\xff", {Ch(0x82), Ch(0xFF)}},
      {"several keys in a row", "a\x1b[Ab\x1bOPc", {Ch('a'), Ex(72), Ch('b'), Ex(59), Ch('c')}},
  };
  KeyDecoder d;
  for (const auto& c : cases) EXPECT_EQ(Show(DecodeAll(d, c.bytes)), Show(c.keys)) << c.name;
}

// With final set to false, Decode returns how many bytes it used and keeps back a tail that could
// still grow into a sequence.
TEST(KeyDecode, StopsBeforeWhatMayStillBecomeASequence) {
  KeyDecoder d;
  const struct {
    std::string bytes;
    std::size_t used;  // when more bytes may come
    std::vector<DecodedKey> keys;
  } cases[] = {
      {"ab\x1b", 2, {Ch('a'), Ch('b')}},
      {"a\x1b[", 1, {Ch('a')}},
      {"\x1b[5;5", 0, {}},
      {"\x1bO", 0, {}},
      {"\x1b[[", 0, {}},
      {"x\xc3", 1, {Ch('x')}},
      {"\x1b[A\x1b[6", 3, {Ex(72)}},
      {"\x1bq", 2, {Ch(27), Ch('q')}},  // nothing can follow Esc q in a sequence
  };
  for (const auto& c : cases) {
    std::vector<DecodedKey> keys;
    // Decode appends to keys, which is why each case starts with an empty vector.
    EXPECT_EQ(d.Decode(c.bytes, false, keys), c.used) << c.bytes;
    EXPECT_EQ(Show(keys), Show(c.keys)) << c.bytes;
  }
  // Fed in pieces, a sequence comes out whole once its last byte arrives.
  std::string stream = "\x1b[6;5~";
  std::string buffer;
  std::vector<DecodedKey> keys;
  for (char c : stream) {
    // The buffer keeps only the bytes not yet used: "\x1b[6;5" uses 0 bytes, then "~" uses all 6
    // and yields Ex(118).
    buffer += c;
    buffer.erase(0, d.Decode(buffer, false, keys));
  }
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(Show(keys), Show({Ex(118)}));
}

TEST(KeyDecode, TerminalSequencesComeFirst) {
  KeyDecoder d;
  // Sequences added here are matched before the built-in forms; a built-in form alone would give
  // End (79) for this one.
  d.AddSequence("\x1b[4~", Ex(83));       // a terminal whose Delete sends this
  d.AddSequence("\x1b[Ok", Ex(68));       // an odd one that the built-in forms drop
  // The bytes do not start with Esc, so the line below still reads them as Backspace.
  d.AddSequence("\x7f", Ex(83));          // not an escape sequence: ignored
  d.AddSequence("\x1b[11;2~x", Ex(60));   // longer than a built-in form
  EXPECT_EQ(Show(DecodeAll(d, "\x1b[4~")), Show({Ex(83)}));
  EXPECT_EQ(Show(DecodeAll(d, "\x1b[Ok")), Show({Ex(68)}));
  EXPECT_EQ(Show(DecodeAll(d, "\x7f")), Show({Ch(8)}));
  EXPECT_EQ(Show(DecodeAll(d, "\x1b[11;2~x")), Show({Ex(60)}));
  // The added sequence needs a final 'x', so "\x1b[11;2~" falls back to the built-in Shift-F2 (84)
  // and 'y' follows as a plain key.
  EXPECT_EQ(Show(DecodeAll(d, "\x1b[11;2~y")), Show({Ex(84), Ch('y')}));
  std::vector<DecodedKey> keys;
  // Without the final flag, a prefix of the longer added sequence is held back whole.
  EXPECT_EQ(d.Decode("\x1b[11;2~", false, keys), 0u);  // may still become the longer one
}

}  // namespace
