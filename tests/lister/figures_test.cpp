// Every figure a listing shows from archive fields, at every value the
// fields can hold: sizes and packed sizes over the whole unsigned 32-bit
// range (and the 64-bit extremes the tables could carry), ratios of any
// sign and magnitude, CRCs, every packed date and time, every method
// number of the three formats. The rows are made by the real readers, the
// real AddMember and the real renderer; the figures are read back from
// what reached the console and compared with the values put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/render.h"
#include "lister/textout.h"
#include "output_fixture.h"

using outputtest::ListerBench;

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

/// Empty when every character is text; otherwise what is wrong.
std::string ScreenFaults(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 32 && c != '\r' && c != '\n') || c == 127) return "control character " + std::to_string(c);
  }
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("nan") != std::string::npos) return "nan on screen";
  if (lower.find("inf") != std::string::npos) return "inf on screen";
  return {};
}

// --- The figures as the listing documents them, formatted here on their own.

std::string Right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

/// Digits with a ',' between groups of three.
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

/// A fixed-point figure; a value that rounds to zero shows without a sign.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string s = buffer;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string Hex8(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08x", value);
  return buffer;
}

/// The share of the unpacked size saved by packing (or, with /%, the packed
/// size as a share of it); an empty member has none and shows 0.
double ExpectedRatio(std::int64_t packed, std::int64_t size, bool packedShare) {
  if (size <= 0) return 0.0;
  const double r = static_cast<double>(packed) / static_cast<double>(size) * 100.0;
  return packedShare ? r : 100.0 - r;
}

std::string PackedTime(std::uint32_t packed, bool twelveHour, bool withTime) {
  const unsigned date = packed >> 16, time = packed & 0xFFFF;
  const unsigned day = date & 31, month = (date >> 5) & 15, year = 1980 + (date >> 9);
  if (day == 0 || month == 0 || month > 12) return std::string(19, ' ');
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%4u-%s-%02u", day, kMonths[month - 1], year % 100);
  std::string out = buffer;
  if (!withTime) return out;
  unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 63;
  char half = hour >= 12 ? 'p' : 'a';
  if (twelveHour && hour > 12) hour -= 12;
  if (twelveHour && hour == 0) hour = 12;
  std::snprintf(buffer, sizeof buffer, "%4u:%02u", hour, minute);
  out += buffer;
  if (twelveHour) out += half;
  return out;
}

const std::string kName = "m        txt ";  // "M.TXT" in a cell, lower case
const std::uint32_t kNoon = PackDosTime(2001, 7, 4, 12, 5, 0);

// Field values as the readers take them from the files: unsigned 32 bits.
const std::vector<std::int64_t> kFileValues = {
    0, 1, 999, 1023, 1024, 99'999'999, 100'000'000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
const std::vector<std::uint32_t> kCrcs = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

MemberValues Member(std::int64_t size, std::int64_t packed, std::uint32_t crc) {
  MemberValues v;
  v.name = "M.TXT";
  v.attr = attr::Archive;
  v.time = kNoon;
  v.size = size;
  v.packedSize = packed;
  v.crc = crc;
  v.methodText = " Stored  ";
  return v;
}

// --- Fixed decimals ---------------------------------------------------------

TEST(FixedText, RoundsTheExactBinaryValueAsPrintfDoes) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {0.25, 1, "0.2"},   {0.75, 1, "0.8"},    {2.5, 0, "2"},      {3.5, 0, "4"},
      {0.125, 2, "0.12"}, {0.375, 2, "0.38"},  {0.35, 1, "0.3"},   {0.45, 1, "0.5"},  // below, above the tie
      {99.95, 1, "100.0"}, {-0.04, 1, "0.0"},  {-0.06, 1, "-0.1"}, {-0.0, 2, "0.00"},
      {std::numeric_limits<double>::quiet_NaN(), 1, "0.0"},
      {std::numeric_limits<double>::infinity(), 0, "0"}, {1e300, 0, "1000000000000000000"},
      {-1e300, 0, "-1000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.expected) << c.value;
  // Every quarter and eighth: the ties a ratio or a megabyte figure meets.
  for (int i = -4000; i <= 4000; ++i) {
    for (int decimals : {0, 1, 2}) {
      const double value = i / 8.0;
      std::string expected = Fixed(value, decimals);
      if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-') expected.erase(0, 1);
      ASSERT_EQ(FixedText(value, decimals), expected) << value << " with " << decimals;
    }
  }
}

// Against printf at every binary scale below the cap of 1e18 (from a
// subnormal value up to 2^59): random bit patterns of every exponent, the neighbours of
// the halfway points between shown figures, and every ratio of a packed
// size and a size up to 300 either way the ratio is asked for.
TEST(FixedText, MatchesPrintfAtEveryBinaryScale) {
  const auto check = [](double value) {
    for (int decimals : {0, 1, 2}) {
      ASSERT_EQ(FixedText(value, decimals), Fixed(value, decimals)) << std::hexfloat << value << " with " << decimals;
    }
  };
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
  };
  for (std::uint64_t biased = 0; biased <= 1023 + 58; ++biased) {
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t bits = (next() & 0x800FFFFFFFFFFFFFu) | (biased << 52);
      check(std::bit_cast<double>(bits));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  for (int k = -20000; k <= 20000; ++k) {
    const double half = (k + 0.5) / 100.0;
    check(std::nextafter(half, -1e300));
    check(half);
    check(std::nextafter(half, 1e300));
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (std::int64_t size = 1; size <= 300; ++size) {
    for (std::int64_t packed = 0; packed <= 2 * size; ++packed) {
      for (bool packedShare : {false, true}) {
        Settings settings;
        settings.packedRatio = packedShare;
        check(MemberRatio(settings, packed, size));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// The quick field of a ratio against FixedChars right-aligned in 7: the
// neighbours of every tie and of every figure in its range, ratios of
// sizes up to 4 GiB either way, and random values of any magnitude. Where
// the quick way declines, the exact one is used, so only what it writes
// is compared; it must also take the common values.
TEST(FixedText, TenthsFieldMatchesTheExactFigure) {
  std::size_t taken = 0, tried = 0;
  const auto check = [&](double value) {
    ++tried;
    char quick[8];
    if (!PutTenthsField7(quick, value)) return;
    ++taken;
    const std::string text = FixedText(value, 1);
    ASSERT_EQ(std::string(quick, 7), std::string(text.size() < 7 ? 7 - text.size() : 0, ' ') + text)
        << std::hexfloat << value;
  };
  for (int k = -100000; k <= 100000; ++k) {
    for (const double v : {(k + 0.5) / 10.0, k / 10.0}) {
      check(v);
      check(std::nextafter(v, -1e300));
      check(std::nextafter(v, 1e300));
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 11;
  };
  for (bool packedShare : {false, true}) {
    Settings settings;
    settings.packedRatio = packedShare;
    for (int i = 0; i < 200000; ++i) {
      const auto size = static_cast<std::int64_t>(next() % 0xFFFFFFFFu) + 1;
      const auto packed = static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(2 * size + 1));
      check(MemberRatio(settings, packed, size));
      check(MemberRatio(settings, packed % 1000, size % 1000 + 1));
      check(std::bit_cast<double>(next() << 11 ^ next()));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  for (const double v : {0.0, -0.0, 100.0, -100.0, 9999.94, -9999.94, 0.04, -0.04, -0.06}) check(v);
  EXPECT_GT(taken, tried / 2);
}

// --- Sizes, packed sizes, ratios, CRCs ----------------------------------------

TEST(MemberFigures, OneColumnRowsShowEveryFileFieldValueExactly) {
  for (bool packedShare : {false, true}) {
    SCOPED_TRACE(packedShare ? "/%" : "saved share");
    ListerBench b(132, 25);
    b.con.UseStandardOutput();
    b.lister.settings.columns = 1;
    b.lister.settings.packedRatio = packedShare;
    std::vector<MemberValues> added;
    for (std::int64_t size : kFileValues) {
      for (std::int64_t packed : kFileValues) {
        added.push_back(Member(size, packed, kCrcs[added.size() % kCrcs.size()]));
        ASSERT_TRUE(AddMember(b.lister, added.back()));
      }
    }
    b.lister.state.archiveMode = true;
    RenderListing(b.Laid());

    EXPECT_EQ(ScreenFaults(b.Text()), "");
    const std::vector<std::string> rows = Lines(b.Text());
    ASSERT_EQ(rows.size(), added.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MemberValues& m = added[i];
      const std::string expected =
          kName + Right(std::to_string(m.size), 8) + PackedTime(m.time, true, true) + " " + " Stored  " +
          Right(Grouped(static_cast<std::uint64_t>(m.packedSize)), 10) +
          Right(Fixed(ExpectedRatio(m.packedSize, m.size, packedShare), 1), 7) + "%" +
          (m.crc == 0 ? std::string("     <none> ") : Right(Hex8(m.crc), 11));
      EXPECT_EQ(rows[i], expected) << "size " << m.size << ", packed " << m.packedSize;
    }
  }
}

TEST(MemberFigures, RatioCellsOutsideOneColumnAreWholePercentsCutToFour) {
  struct Layout {
    int columns;
    std::string separator;  // what follows the ratio cell inside a row
  };
  for (bool packedShare : {false, true}) {
    for (const Layout& layout : {Layout{4, "  \xB3 "}, Layout{7, "\xB3"}}) {
      SCOPED_TRACE(std::to_string(layout.columns) + (packedShare ? " columns, /%" : " columns"));
      ListerBench b(132, 25);
      b.con.UseStandardOutput();
      b.lister.settings.columns = static_cast<std::uint8_t>(layout.columns);
      b.lister.settings.showAttributes = true;
      b.lister.settings.packedRatio = packedShare;
      std::vector<MemberValues> added;
      for (std::int64_t size : kFileValues) {
        for (std::int64_t packed : kFileValues) {
          added.push_back(Member(size, packed, 0));
          ASSERT_TRUE(AddMember(b.lister, added.back()));
        }
      }
      b.lister.state.archiveMode = true;
      RenderListing(b.Laid());
      const std::string& text = b.Text();
      EXPECT_EQ(ScreenFaults(text), "");

      std::size_t at = 0;
      for (const MemberValues& m : added) {
        // The cell ends its part of the row: a wide short size before it
        // pushes it to the right, nothing is cut.
        at = text.find(kName, at);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = std::min(text.find(layout.separator, at), text.find("\r\n", at));
        ASSERT_NE(end, std::string::npos);
        const double r = ExpectedRatio(m.packedSize, m.size, packedShare);
        const std::string cell = (Right(Fixed(std::round(r), 0), 3) + "%").substr(0, 4);
        EXPECT_EQ(text.substr(end - 4, 4), cell) << "size " << m.size << ", packed " << m.packedSize;
        at = end;
      }
    }
  }
}

TEST(MemberFigures, SixtyFourBitExtremesStaySafeInEveryLayout) {
  // Beyond what a file field holds, but what the tables could carry: no
  // layout may overflow, show a non-finite ratio or grow a row without end.
  const std::vector<std::int64_t> extremes = {std::numeric_limits<std::int64_t>::min(),
                                              -1,
                                              0,
                                              1,
                                              std::int64_t{1} << 32,
                                              (std::int64_t{1} << 53) + 1,
                                              std::numeric_limits<std::int64_t>::max()};
  struct Layout {
    int columns;
    bool attributes;
    bool packedShare;
  };
  const Layout layouts[] = {{1, false, false}, {1, false, true}, {1, true, false}, {2, true, false},
                            {3, true, false},  {4, true, false}, {4, true, true},  {7, true, true}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(std::to_string(layout.columns) + " columns");
    ListerBench b(132, 25);
    b.con.UseStandardOutput();
    b.lister.settings.columns = static_cast<std::uint8_t>(layout.columns);
    b.lister.settings.showAttributes = layout.attributes;
    b.lister.settings.packedRatio = layout.packedShare;
    for (std::int64_t size : extremes) {
      for (std::int64_t packed : extremes) {
        ASSERT_TRUE(AddMember(b.lister, Member(size, packed, 0xFFFFFFFF)));
        const double ratio = b.lister.members.records.back().ratio;
        EXPECT_TRUE(std::isfinite(ratio)) << "size " << size << ", packed " << packed;
      }
    }
    b.lister.state.archiveMode = true;
    RenderListing(b.Laid());
    EXPECT_EQ(ScreenFaults(b.Text()), "");
    for (const std::string& row : Lines(b.Text())) EXPECT_LT(row.size(), 400u) << row;
  }
}

// --- Dates and times ----------------------------------------------------------

TEST(MemberFigures, EveryPackedDateAndEveryPackedTime) {
  struct Layout {
    int columns;
    bool attributes;
    bool withTime;
  };
  const Layout layouts[] = {{1, false, true}, {2, false, true}, {2, true, false}};
  std::vector<std::uint32_t> stamps;
  const std::uint32_t validDate = kNoon >> 16, someTime = kNoon & 0xFFFF;
  for (std::uint32_t date = 0; date <= 0xFFFF; ++date) stamps.push_back(date << 16 | someTime);
  for (std::uint32_t time = 0; time <= 0xFFFF; ++time) stamps.push_back(validDate << 16 | time);

  for (const Layout& layout : layouts) {
    SCOPED_TRACE(std::to_string(layout.columns) + (layout.attributes ? " columns /T" : " columns"));
    ListerBench b(80, 25);
    b.con.UseStandardOutput();
    b.lister.settings.columns = static_cast<std::uint8_t>(layout.columns);
    b.lister.settings.showAttributes = layout.attributes;
    for (std::uint32_t stamp : stamps) b.Add("M.TXT", 0, attr::Archive, stamp);
    RenderListing(b.Laid());
    const std::string& text = b.Text();
    ASSERT_EQ(ScreenFaults(text), "");

    std::size_t at = 0;
    int wrong = 0;
    for (std::uint32_t stamp : stamps) {
      at = text.find(kName, at);
      ASSERT_NE(at, std::string::npos);
      at += kName.size() + 8;  // name, size
      const std::string expected = PackedTime(stamp, layout.columns == 1, layout.withTime);
      const std::string shown = text.substr(at, expected.size());
      if (shown != expected && ++wrong <= 5) {
        ADD_FAILURE() << "stamp " << std::hex << stamp << ": '" << shown << "' instead of '" << expected << "'";
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// --- Method numbers through the readers -------------------------------------

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

/// A ZIP archive of only a central directory, one member "M.TXT" per
/// method and flags pair.
std::string ZipWithMethods(const std::vector<std::pair<unsigned, unsigned>>& methods) {
  std::string cd;
  for (auto [method, flags] : methods) {
    cd += "PK\x01\x02";
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, flags);
    Put16(cd, method);
    Put32(cd, kNoon);  // time, then date
    Put32(cd, 0);      // CRC
    Put32(cd, 0);      // packed
    Put32(cd, 0);      // size
    Put16(cd, 5);      // name length
    cd += std::string(12, '\0');
    Put32(cd, 0);  // offset of the local header
    cd += "M.TXT";
  }
  std::string end = "PK\x05\x06" + std::string(12, '\0');
  Put32(end, 0);
  Put16(end, 0);
  return cd + end;
}

/// An ARJ archive made on DOS with one member "M.TXT" per method and flags.
std::string ArjWithMethods(const std::vector<std::pair<unsigned, unsigned>>& methods) {
  auto header = [](unsigned method, unsigned flags) {
    std::string fixed;
    fixed += static_cast<char>(30);  // size of the fixed part
    fixed += '\x0B';                  // archiver version
    fixed += '\x01';                  // minimum version
    fixed += '\0';                    // host: DOS
    fixed += static_cast<char>(flags);
    fixed += static_cast<char>(method);
    fixed += '\0';  // file type
    fixed += '\0';
    Put32(fixed, kNoon);
    Put32(fixed, 0);  // packed
    Put32(fixed, 0);  // size
    Put32(fixed, 0);  // CRC
    Put16(fixed, 0);
    Put16(fixed, attr::Archive);
    Put16(fixed, 0);
    std::string basic = fixed + "M.TXT" + '\0' + '\0';
    std::string out = "\x60\xEA";
    Put16(out, static_cast<unsigned>(basic.size()));
    out += basic;
    Put32(out, 0);  // header CRC
    Put16(out, 0);  // no extended header
    return out;
  };
  std::string archive = header(0, 0);  // the main header
  for (auto [method, flags] : methods) archive += header(method, flags);
  archive += std::string("\x60\xEA\0\0", 4);
  return archive;
}

/// An LZH archive of level-0 headers "-lh?-" for each method byte.
std::string LzhWithMethods(const std::vector<unsigned>& methods) {
  std::string archive;
  for (unsigned method : methods) {
    std::string h = "-lh";
    h += static_cast<char>(method);
    h += '-';
    Put32(h, 0);  // packed
    Put32(h, 0);  // size
    Put32(h, kNoon);
    h += static_cast<char>(attr::Archive);
    h += '\0';  // level 0
    h += '\x05';
    h += "M.TXT";
    Put16(h, 0);  // CRC-16
    unsigned sum = 0;
    for (char c : h) sum += static_cast<unsigned char>(c);
    archive += static_cast<char>(h.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += h;
  }
  archive += '\0';
  return archive;
}

/// Lists an archive in one column and returns the method column of each
/// member row.
std::vector<std::string> MethodColumn(const std::string& file, const char* name) {
  ListerBench b(132, 25);
  b.con.UseStandardOutput();
  b.dos.AddFile("C:\\", name, file);
  b.lister.listingDir = "C:\\";
  b.lister.settings.columns = 1;
  std::vector<std::string> methods;
  if (!ReadArchive(b.Laid(), ShortString<12>(name))) {
    ADD_FAILURE() << name << " was not read";
    return methods;
  }
  b.lister.state.archiveMode = true;
  RenderListing(b.Laid());
  EXPECT_EQ(ScreenFaults(b.Text()), "");
  const std::size_t methodAt = kName.size() + 8 + 19 + 1;
  for (const std::string& row : Lines(b.Text())) {
    if (row.compare(0, kName.size(), kName) == 0) methods.push_back(row.substr(methodAt, 9));
  }
  return methods;
}

bool IsMethodName(std::string_view text) {
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return false;
  }
  return true;
}

TEST(MemberFigures, EveryZipMethodNumber) {
  constexpr unsigned kPerArchive = 2000;  // within the member table
  for (unsigned first = 0; first <= 0xFFFF; first += kPerArchive) {
    std::vector<std::pair<unsigned, unsigned>> methods;
    for (unsigned m = first; m <= 0xFFFF && m < first + kPerArchive; ++m) {
      methods.emplace_back(m, m % 3 == 0 ? 0x0001 | (m & 6) : (m & 6));  // some encrypted
    }
    const std::vector<std::string> shown = MethodColumn(ZipWithMethods(methods), "M.ZIP");
    ASSERT_EQ(shown.size(), methods.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto [method, flags] = methods[i];
      ASSERT_EQ(shown[i].size(), 9u);
      EXPECT_EQ(shown[i][0], (flags & 1) ? '*' : ' ') << "method " << method;
      EXPECT_TRUE(IsMethodName(shown[i].substr(1))) << "method " << method << ": " << shown[i];
      if (method != 0 && method != 1 && method != 6 && method != 8) {
        EXPECT_EQ(shown[i].substr(1), "Unknown ") << "method " << method;
      }
    }
  }
}

TEST(MemberFigures, EveryArjAndLzhMethodByte) {
  std::vector<std::pair<unsigned, unsigned>> arjMethods;
  std::vector<unsigned> lzhMethods;
  for (unsigned m = 0; m <= 0xFF; ++m) {
    arjMethods.emplace_back(m, m % 2);  // flag bit 0: garbled
    lzhMethods.push_back(m);
  }
  const std::vector<std::string> arj = MethodColumn(ArjWithMethods(arjMethods), "M.ARJ");
  ASSERT_EQ(arj.size(), arjMethods.size());
  for (unsigned m = 0; m <= 0xFF; ++m) {
    EXPECT_EQ(arj[m][0], m % 2 ? '*' : ' ') << "method " << m;
    EXPECT_TRUE(IsMethodName(arj[m].substr(1))) << "method " << m << ": " << arj[m];
    if (m > 4) {
      EXPECT_EQ(arj[m].substr(1), "Unknown ") << "method " << m;
    }
  }

  const std::vector<std::string> lzh = MethodColumn(LzhWithMethods(lzhMethods), "M.LZH");
  ASSERT_EQ(lzh.size(), lzhMethods.size());
  for (unsigned m = 0; m <= 0xFF; ++m) {
    EXPECT_EQ(lzh[m][0], ' ') << "method " << m;
    EXPECT_TRUE(IsMethodName(lzh[m].substr(1))) << "method " << m << ": " << lzh[m];
    if (m < '0' || m > '5') {
      EXPECT_EQ(lzh[m], " Unknown ") << "method " << m;
    }
  }
}

// --- All-ones fields through each reader ----------------------------------------

TEST(MemberFigures, AllOnesFieldsReadUnsignedByEveryReader) {
  // Sizes, CRC and stamp of 0xFFFFFFFF: the sizes are 4,294,967,295 (never
  // negative), the ratio is 0.0, the stamp holds month 15 and shows blanks.
  std::string zip;
  {
    std::string cd = "PK\x01\x02";
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0xFFFFFFFF);  // time and date
    Put32(cd, 0xFFFFFFFF);  // CRC
    Put32(cd, 0xFFFFFFFF);  // packed
    Put32(cd, 0xFFFFFFFF);  // size
    Put16(cd, 5);
    cd += std::string(12, '\0');
    Put32(cd, 0);
    cd += "M.TXT";
    std::string end = "PK\x05\x06" + std::string(12, '\0');
    Put32(end, 0);
    Put16(end, 0);
    zip = cd + end;
  }
  std::string arj = ArjWithMethods({{0, 0}});
  {
    // The member's header follows the main header: stamp, packed, size, CRC.
    const std::size_t member = arj.size() - 4 - (4 + 37 + 6);
    for (std::size_t i = member + 4 + 8; i < member + 4 + 24; ++i) arj[i] = '\xFF';
  }
  std::string lzh = LzhWithMethods({'0'});
  {
    for (std::size_t i = 2 + 5; i < 2 + 17; ++i) lzh[i] = '\xFF';  // packed, size, stamp
    const std::size_t headerEnd = 2 + static_cast<unsigned char>(lzh[0]);
    unsigned sum = 0;
    for (std::size_t i = 2; i < headerEnd; ++i) sum += static_cast<unsigned char>(lzh[i]);
    lzh[1] = static_cast<char>(sum & 0xFF);
  }

  struct Case {
    const char* name;
    const std::string* file;
    std::string crc;
  };
  const std::string ones = "ffffffff", none = "<none>";
  const Case cases[] = {{"M.ZIP", &zip, ones},
                        {"M.ARJ", &arj, ones},
                        {"M.LZH", &lzh, none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListerBench b(132, 25);
    b.con.UseStandardOutput();
    b.dos.AddFile("C:\\", c.name, *c.file);
    b.lister.listingDir = "C:\\";
    b.lister.settings.columns = 1;
    ASSERT_TRUE(ReadArchive(b.Laid(), ShortString<12>(c.name)));
    ASSERT_EQ(b.lister.table.entryCount, 1);
    b.lister.state.archiveMode = true;
    RenderListing(b.Laid());
    EXPECT_EQ(ScreenFaults(b.Text()), "");
    const std::vector<std::string> rows = Lines(b.Text());
    ASSERT_FALSE(rows.empty());
    const std::string& row = rows.back();
    EXPECT_EQ(row.substr(0, kName.size() + 10 + 19), kName + "4294967295" + std::string(19, ' ')) << row;
    EXPECT_NE(row.find("4,294,967,295    0.0%"), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.find_last_not_of(' ') + 1 - c.crc.size(), c.crc.size()), c.crc) << row;
  }
}

}  // namespace
