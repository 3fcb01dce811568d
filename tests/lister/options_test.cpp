// Options: environment and command-line words into Settings, the invalid
// switch, and the completion of the path.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lister/options.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

namespace {

// Every field that differs, one per line; empty when the two agree.
std::string Differences(const Settings& a, const Settings& b) {
  // Each field that differs is written as its name and both values on one line, so the result is
  // the empty string exactly when every compared field matches.
  std::ostringstream os;
  // The unary plus promotes bools and byte-wide fields such as columns and videoMode to int, so
  // they print as numbers rather than as raw characters.
  auto field = [&](const char* name, auto x, auto y) {
    if (x != y) os << name << ": " << +x << " vs " << +y << "\n";
  };
  field("noDiskSize", a.noDiskSize, b.noDiskSize);
  field("groupDirs", a.groupDirs, b.groupDirs);
  field("showAttributes", a.showAttributes, b.showAttributes);
  field("showHidden", a.showHidden, b.showHidden);
  field("pageStops", a.pageStops, b.pageStops);
  field("mono", a.mono, b.mono);
  field("lowerCase", a.lowerCase, b.lowerCase);
  field("justify", a.justify, b.justify);
  field("bare", a.bare, b.bare);
  field("summaryOnly", a.summaryOnly, b.summaryOnly);
  field("fullPaths", a.fullPaths, b.fullPaths);
  field("redirect", a.redirect, b.redirect);
  field("autoColumns", a.autoColumns, b.autoColumns);
  field("autoColumnsWide", a.autoColumnsWide, b.autoColumnsWide);
  field("archives", a.archives, b.archives);
  field("descriptions", a.descriptions, b.descriptions);
  field("archiveComments", a.archiveComments, b.archiveComments);
  field("zipSequential", a.zipSequential, b.zipSequential);
  field("packedRatio", a.packedRatio, b.packedRatio);
  field("longNames", a.longNames, b.longNames);
  field("subdirs", a.subdirs, b.subdirs);
  field("columns", a.columns, b.columns);
  field("videoMode", a.videoMode, b.videoMode);
  // The sort order is an enum class, which neither streams nor promotes with unary plus, so both
  // sides are cast to int before comparing.
  field("sortOrder", static_cast<int>(a.sortOrder), static_cast<int>(b.sortOrder));
  if (a.path.view() != b.path.view()) os << "path: " << a.path.str() << " vs " << b.path.str() << "\n";
  // Every kept path is joined with a trailing blank, so two lists with the same paths in a
  // different order compare unequal.
  auto joined = [](const Settings& s) {
    std::string out;
    for (const auto& p : s.paths) out += p.str() + " ";
    return out;
  };
  // No blank goes before "vs" because the joined text already ends in one.
  if (joined(a) != joined(b)) os << "paths: " << joined(a) << "vs " << joined(b) << "\n";
  field("attrFilter", a.attrFilter, b.attrFilter);
  field("attrMask", a.attrMask, b.attrMask);
  field("attrRequired", a.attrRequired, b.attrRequired);
  return os.str();
}

// A drive C: with the current directory C:\WORK, which holds a folder SUB
// and a file FOO.C; C:\SRC and C:\DIR.X are folders too.
struct OptionRun {
  // Drive A: has no folders at all; it is there so that a bare "A:" word can complete to that
  // drive's root, while C:'s current folder \WORK holds the entries the path cases look up.
  explicit OptionRun(int screenColumns = 80) : con(screenColumns, 25), lister(dos, con) {
    dos.AddDrive('C');
    dos.AddDrive('A');
    dos.MakeDir("C:\\", "WORK");
    dos.MakeDir("C:\\", "SRC");
    dos.MakeDir("C:\\", "DIR.X");
    dos.MakeDir("C:\\WORK\\", "SUB");
    dos.AddFile("C:\\WORK\\", "FOO.C", "x");
    dos.AddFile("C:\\WORK\\", "NOTES", "x");
    dos.SetCurrent('C', "\\WORK");
    // Defaults() expects videoMode 7, so every case that lacks /V shows that parsing keeps the
    // console's own mode, and the /V cases that expect 3 cannot pass by accident.
    con.SetVideoMode(7);  // a mode other than the one /V falls back to
  }

  // Parses; returns the exit code when the program ended, -1 otherwise.
  int Parse(const std::string& env, const std::vector<std::string>& args) {
    // An empty env string sets no PELM variable at all, rather than setting one to empty.
    if (!env.empty()) dos.SetEnv("PELM", env);
    // The program's own path goes first, ahead of the words, in the parameters handed to the
    // platform.
    std::vector<std::string> params{"C:\\PELM.EXE"};
    params.insert(params.end(), args.begin(), args.end());
    dos.SetParams(params);
    // ParseOptions ends the program by throwing ProgramExit, so a return of -1 means parsing ran
    // to its end without exiting.
    try {
      ParseOptions(lister);
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return -1;
  }

  MemoryDos dos;
  MemoryConsole con;
  Lister lister;
};

// The settings of a run without switches on an 80-column screen in video
// mode 7, listing the current directory.
Settings Defaults() {
  // These are the values parsing is expected to produce when there are no words: four columns for
  // an 80-column screen (the WideScreen test expects seven at 132) and the current folder
  // completed to C:\WORK\*.*.
  Settings s;
  s.columns = 4;
  s.videoMode = 7;
  s.path = "C:\\WORK\\*.*";
  return s;
}

struct OptionCase {
  const char* title;
  const char* env;
  std::vector<std::string> args;
  std::function<void(Settings&)> expect;  // applied to Defaults()
};

// Lets gtest print a failing parameter as its title instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const OptionCase& c) { return os << c.title; }

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

// Each case starts from Defaults() and applies its own changes, so a case lists only the fields
// its words should alter; Differences then names every field that came out otherwise.
TEST_P(OptionTest, GivesSettings) {
  const OptionCase& c = GetParam();
  OptionRun run;
  ASSERT_EQ(run.Parse(c.env, c.args), -1) << run.con.Transcript();
  Settings want = Defaults();
  c.expect(want);
  // Parsing always leaves at least the main path in paths, so a case that sets no paths expects
  // exactly {path}; for the environment-replacement case this also shows that the environment's
  // two paths were dropped.
  if (want.paths.empty()) want.paths = {want.path};
  EXPECT_EQ(Differences(run.lister.settings, want), "");
}

// Environment words are parsed before command-line words, so a later switch overrides an earlier
// one, as "env /W /-P, line /P" shows by ending with pageStops back on.
const OptionCase kOptionCases[] = {
    {"no words", "", {}, [](Settings&) {}},
    // Environment first, command line over it.
    {"env /W /-P, line /P", "/W /-P", {"/P"}, [](Settings& s) { s.columns = 5; }},
    {"env with two blanks", "/-P  /W", {}, [](Settings& s) { s.pageStops = false; s.columns = 5; }},
    {"env leading and trailing blanks", " /-P ", {}, [](Settings& s) { s.pageStops = false; }},
    {"hyphen form", "/-P", {"-P"}, [](Settings&) {}},
    {"lower case letter", "", {"/-p"}, [](Settings& s) { s.pageStops = false; }},
    // A sign belongs to the one letter after it.
    {"/-P/W", "", {"/-P/W"}, [](Settings& s) { s.pageStops = false; s.columns = 5; }},
    {"/-PW", "", {"/-PW"}, [](Settings& s) { s.pageStops = false; s.columns = 5; }},
    {"word ending in a sign", "/-P", {"/P-"}, [](Settings&) {}},
    {"/+P after /-P", "/-P", {"/+P"}, [](Settings&) {}},
    // Columns and the automatic choice.
    {"/4 then /Y", "", {"/4", "/Y"}, [](Settings& s) { s.columns = 4; s.autoColumns = true; }},
    {"/Y then /4", "", {"/Y", "/4"}, [](Settings& s) { s.columns = 4; }},
    {"/9 ignores its sign", "", {"/-9"}, [](Settings& s) { s.columns = 9; }},
    {"/W leaves /Y alone", "", {"/Y/W"}, [](Settings& s) { s.columns = 5; s.autoColumns = true; }},
    {"/X", "", {"/X"}, [](Settings& s) { s.autoColumns = true; s.autoColumnsWide = true; }},
    {"/-X", "/X", {"/-X"}, [](Settings&) {}},
    // Switches that set others.
    {"/T shows hidden", "", {"/T"}, [](Settings& s) { s.showAttributes = true; s.showHidden = true; }},
    {"/-T keeps hidden", "", {"/T", "/-T"}, [](Settings& s) { s.showHidden = true; }},
    {"/B", "", {"/B"}, [](Settings& s) { s.bare = true; s.justify = false; s.pageStops = false; }},
    {"/-B", "/-P/-J", {"/-B"}, [](Settings&) {}},
    {"/F", "", {"/F"},
     [](Settings& s) { s.fullPaths = true; s.justify = false; s.pageStops = false; s.columns = 1; }},
    {"/-F still sets one column", "/-P/-J", {"/-F"}, [](Settings& s) { s.columns = 1; }},
    {"/D", "/Y", {"/D"}, [](Settings& s) { s.descriptions = true; s.columns = 1; }},
    {"/-D", "/Y", {"/-D"}, [](Settings& s) { s.columns = 1; }},
    {"/Z/D", "", {"/Z/D"},
     [](Settings& s) { s.archives = s.descriptions = s.archiveComments = true; s.columns = 1; }},
    {"/D/Z", "", {"/D/Z"},
     [](Settings& s) { s.archives = s.descriptions = s.archiveComments = true; s.columns = 1; }},
    {"archive comments are never cleared", "/Z/D", {"/-D/-Z"},
     [](Settings& s) { s.archiveComments = true; s.columns = 1; }},
    {"/C and /L", "", {"/C"}, [](Settings& s) { s.lowerCase = false; }},
    {"/-C", "/-L", {"/-C"}, [](Settings&) {}},
    {"the plain flags", "", {"/HMUJRN&%"},
     [](Settings& s) {
       // J changes nothing visible here, because justify is already on in Defaults(); the other
       // seven letters each switch one flag on.
       s.showHidden = s.mono = s.summaryOnly = s.redirect = s.noDiskSize = true;
       s.zipSequential = s.packedRatio = true;
     }},
    {"skipped characters", "", {"//P+-/"}, [](Settings&) {}},
    // Sort group.
    {"/OT after /-P", "/-P", {"/OT"},
     [](Settings& s) { s.sortOrder = SortOrder::TimeAscending; s.columns = 1; s.pageStops = true; }},
    {"/O-D", "", {"/O-D"},
     [](Settings& s) { s.sortOrder = SortOrder::TimeDescending; s.columns = 1; }},
    {"/O-S", "", {"/O-S"}, [](Settings& s) { s.sortOrder = SortOrder::SizeDescending; }},
    {"/O+S", "", {"/O+S"}, [](Settings& s) { s.sortOrder = SortOrder::SizeAscending; }},
    {"/-OS", "", {"/-OS"}, [](Settings& s) { s.sortOrder = SortOrder::SizeDescending; }},
    {"/E /S", "", {"/E", "/s"}, [](Settings& s) { s.longNames = s.subdirs = true; }},
    {"/-E /-S after the environment's", "/E/S", {"/-E/-S"}, [](Settings&) {}},
    {"/E and /S in the environment", "/ES", {}, [](Settings& s) { s.longNames = s.subdirs = true; }},
    // Inside the groups S and E keep the group's meaning.
    {"/OS is a sort", "", {"/OSE"}, [](Settings& s) { s.sortOrder = SortOrder::SizeAscending; }},
    {"/AS selects", "", {"/AS"}, [](Settings& s) { s.attrFilter = true; s.attrMask = s.attrRequired = 0x04; }},
    {"/O:N", "", {"/o:n"}, [](Settings& s) { s.sortOrder = SortOrder::NameAscending; }},
    {"later letter wins", "", {"/ONS"}, [](Settings& s) { s.sortOrder = SortOrder::SizeAscending; }},
    {"/OGN", "", {"/OGN"},
     [](Settings& s) { s.sortOrder = SortOrder::NameAscending; s.groupDirs = true; }},
    {"direction carries on", "", {"/O-NG"}, [](Settings& s) { s.sortOrder = SortOrder::NameDescending; }},
    {"/OU", "/ON", {"/OU"}, [](Settings&) {}},
    {"the character ending /O is not read", "", {"/ONXW"},
     [](Settings& s) { s.sortOrder = SortOrder::NameAscending; s.columns = 5; }},
    {"/O alone", "", {"/O"}, [](Settings&) {}},
    // Attribute group.
    {"/AH then /A", "/AH", {"/A"}, [](Settings& s) { s.attrFilter = true; }},
    {"/AH", "", {"/AH"}, [](Settings& s) { s.attrFilter = true; s.attrMask = s.attrRequired = 0x02; }},
    {"/A-D", "", {"/A-D"}, [](Settings& s) { s.attrFilter = true; s.attrMask = 0x10; }},
    {"/AH-S", "", {"/ah-s"},
     [](Settings& s) { s.attrFilter = true; s.attrMask = 0x06; s.attrRequired = 0x02; }},
    {"/A-H+S", "", {"/A-H+S"},
     [](Settings& s) { s.attrFilter = true; s.attrMask = 0x06; s.attrRequired = 0x04; }},
    {"/-AH", "", {"/-AH"}, [](Settings& s) { s.attrFilter = true; s.attrMask = 0x02; }},
    {"letters add to an earlier /A", "", {"/AH", "/AS"},
     [](Settings& s) { s.attrFilter = true; s.attrMask = s.attrRequired = 0x06; }},
    {"/A: starts afresh", "", {"/AH", "/A:RA"},
     [](Settings& s) { s.attrFilter = true; s.attrMask = s.attrRequired = 0x21; }},
    {"two characters after /A are not read", "/-P", {"/AHPW"},
     [](Settings& s) { s.pageStops = false; s.attrFilter = true; s.attrMask = s.attrRequired = 0x02; }},
    {"the third is", "/-P", {"/AHPPW"},
     [](Settings& s) {
       // With /-P in the environment, pageStops stays off, so neither P after /AH is taken as a
       // switch, while the W after them still gives five columns.
       s.pageStops = false;
       s.columns = 5;
       s.attrFilter = true;
       s.attrMask = s.attrRequired = 0x02;
     }},
    // Video mode.
    {"/V03", "", {"/V03"}, [](Settings& s) { s.videoMode = 3; }},
    {"/V2", "", {"/V2"}, [](Settings& s) { s.videoMode = 2; }},
    {"/V alone", "", {"/V"}, [](Settings& s) { s.videoMode = 3; }},
    {"/V01 passes over the next character", "/-P", {"/V01PW"},
     [](Settings& s) { s.videoMode = 1; s.pageStops = false; s.columns = 5; }},
    {"/V1P: not a number", "/-P", {"/V1P"}, [](Settings& s) { s.videoMode = 3; }},
    {"/Vxx: mode 3, then the second x is /X", "", {"/Vxx"},
     [](Settings& s) { s.videoMode = 3; s.autoColumns = s.autoColumnsWide = true; }},
    // Path words: every one is kept, in order; the first is the path.
    {"path word", "", {"..\\SRC"}, [](Settings& s) { s.path = "C:\\SRC\\*.*"; }},
    {"two path words", "", {"..\\SRC", "FOO"},
     [](Settings& s) {
       // FOO matches no entry in C:\WORK (only FOO.C does), so it completes to FOO.*; the first
       // word alone becomes path.
       s.path = "C:\\SRC\\*.*";
       s.paths = {"C:\\SRC\\*.*", "C:\\WORK\\FOO.*"};
     }},
    // Among several words, one naming a file selects just that file;
    // folders and wildcards complete as ever.
    {"a file among several words", "", {"notes", "*.c", "sub", "foo"},
     [](Settings& s) {
       // Among several words, NOTES names an existing file and becomes "NOTES." (that one file),
       // while alone it completes to NOTES.*, as the next case shows.
       s.path = "C:\\WORK\\NOTES.";
       s.paths = {"C:\\WORK\\NOTES.", "C:\\WORK\\*.C", "C:\\WORK\\SUB\\*.*", "C:\\WORK\\FOO.*"};
     }},
    {"a file alone completes as ever", "", {"notes"}, [](Settings& s) { s.path = "C:\\WORK\\NOTES.*"; }},
    {"the command line replaces the environment's paths", "*.C ..", {"SUB"},
     [](Settings& s) { s.path = "C:\\WORK\\SUB\\*.*"; }},
    {"several paths from the environment", "*.C ..", {"/W"},
     [](Settings& s) {
       // With no path word on the command line, both of the environment's paths are kept in order,
       // and the first one becomes path.
       s.columns = 5;
       s.path = "C:\\WORK\\*.C";
       s.paths = {"C:\\WORK\\*.C", "C:\\*.*"};
     }},
    {"path between switches", "/-P", {"SUB", "/W"},
     [](Settings& s) { s.path = "C:\\WORK\\SUB\\*.*"; s.pageStops = false; s.columns = 5; }},
    {"path from the environment", "*.C /-P", {}, [](Settings& s) { s.path = "C:\\WORK\\*.C"; s.pageStops = false; }},
    // Words past the twentieth still count.
    {"many words", "", {"/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P",
                        "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/P", "/W", "A"},
     [](Settings& s) { s.columns = 5; s.path = "C:\\WORK\\A.*"; }},
};

// The suite runs once for each entry of kOptionCases.
INSTANTIATE_TEST_SUITE_P(Words, OptionTest, ::testing::ValuesIn(kOptionCases));

// On 132 columns the default grid is 7 columns and /W gives 8, where an 80-column screen gives 4
// and 5.
TEST(Options, WideScreen) {
  OptionRun plain(132);
  ASSERT_EQ(plain.Parse("", {}), -1);
  EXPECT_EQ(plain.lister.settings.columns, 7);
  OptionRun wide(132);
  ASSERT_EQ(wide.Parse("", {"/W"}), -1);
  EXPECT_EQ(wide.lister.settings.columns, 8);
}

// Settings left over from before are reset: a parse with no words must end exactly at Defaults(),
// whatever bare, columns and sortOrder held.
TEST(Options, ParsingStartsFromTheDefaults) {
  OptionRun run;
  run.lister.settings.bare = true;
  run.lister.settings.columns = 9;
  run.lister.settings.sortOrder = SortOrder::SizeAscending;
  ASSERT_EQ(run.Parse("", {}), -1);
  Settings want = Defaults();
  want.paths = {want.path};
  EXPECT_EQ(Differences(run.lister.settings, want), "");
}

// The help text's last line, which the invalid-switch screen follows.
const std::string kHelpEnd = "Override switches with a preceding hyphen (-). For example /-P\r\n";

// colour is the expected foreground (the low four bits) of the message: 14 normally, 15 once /M
// has taken effect.
struct InvalidCase {
  const char* env;
  std::vector<std::string> args;
  char shown;  // as typed
  std::uint8_t colour;
  std::function<void(const Settings&)> check;  // what took effect before it
};

// Parsing stops at the first unknown switch; the cases show that switches before it (environment
// included) still apply and those after it do not, as with env "/K" before line "/M".
TEST(Options, InvalidSwitch) {
  const InvalidCase cases[] = {
      {"", {"/Q"}, 'Q', 14, [](const Settings&) {}},
      {"", {"/P?"}, '?', 14, [](const Settings&) {}},
      {"", {"/0"}, '0', 14, [](const Settings&) {}},
      {"", {"/:"}, ':', 14, [](const Settings&) {}},
      {"", {"/W/q"}, 'q', 14, [](const Settings& s) { EXPECT_EQ(s.columns, 5); }},
      {"", {"/M", "/BQ"}, 'Q', 15, [](const Settings& s) { EXPECT_TRUE(s.mono); EXPECT_TRUE(s.bare); }},
      {"/-M /Y", {"/K"}, 'K', 14, [](const Settings& s) { EXPECT_TRUE(s.autoColumns); }},
      {"/K", {"/M"}, 'K', 14, [](const Settings& s) { EXPECT_FALSE(s.mono); }},
      // /V passes over one character and reads the next.
      {"", {"/Vqq"}, 'q', 14, [](const Settings& s) { EXPECT_EQ(s.videoMode, 3); }},
      // A tab is not a blank.
      {"/P\t/W", {}, '\t', 14, [](const Settings&) {}},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "env '" << c.env << "' first arg '"
                                      << (c.args.empty() ? "" : c.args[0]) << "'");
    OptionRun run;
    // An invalid switch always ends the run with exit code 1.
    EXPECT_EQ(run.Parse(c.env, c.args), 1);
    c.check(run.lister.settings);
    // The help screen, a line break, the message in yellow (white in mono),
    // the rest in grey.
    const std::string& t = run.con.Transcript();
    // The transcript must end with the help's last line, one empty line, then the message naming
    // the character exactly as typed.
    const std::string tail = kHelpEnd + "\r\n  Invalid option: " + c.shown + "\r\n";
    ASSERT_GE(t.size(), tail.size());
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
    // The first and last occurrence being at the same place means the usage line appears no more
    // than once, so the help is not shown twice.
    EXPECT_EQ(t.find("Usage: PELM [options]"), t.rfind("Usage: PELM [options]"));
    const auto& attrs = run.con.TranscriptAttributes();
    // The message "  Invalid option: c" is 2+16+1 = 19 characters, and it is followed by "\r\n",
    // so it starts 21 characters before the end.
    const std::size_t message = t.size() - 2 - 19;  // "  Invalid option: c"
    for (std::size_t k = message; k < t.size() - 2; ++k) EXPECT_EQ(attrs[k] & 0x0F, c.colour) << k;
    // After the message, the colour returns to grey 7, both for the final line break and for the
    // console's current attribute.
    EXPECT_EQ(attrs[t.size() - 1] & 0x0F, 7);
    EXPECT_EQ(run.con.CurrentAttribute() & 0x0F, 7);
  }
}

struct PathCase {
  const char* word;  // empty: no path word
  const char* path;
};

// Completion rules the cases pin down: an existing folder gains \*.*, any other name without a dot
// gains .*, a trailing dot stays as an empty extension, a name is cut to 8 characters and an
// extension to 3, and in "A.B.C" the middle part is dropped.
TEST(Options, PathCompletion) {
  const PathCase cases[] = {
      {"", "C:\\WORK\\*.*"},
      {"FOO", "C:\\WORK\\FOO.*"},
      {"foo.c", "C:\\WORK\\FOO.C"},
      {"SUB", "C:\\WORK\\SUB\\*.*"},
      {"sub\\", "C:\\WORK\\SUB\\*.*"},
      {"C:/SRC", "C:\\SRC\\*.*"},
      {".", "C:\\WORK\\*.*"},
      {"..", "C:\\*.*"},
      {"\\", "C:\\*.*"},
      {"A:", "A:\\*.*"},
      {"*.[CH]*", "C:\\WORK\\*.[CH]*"},
      {"[A-F]*.[^CH]??", "C:\\WORK\\[A-F]*.[^CH]??"},
      {"*.", "C:\\WORK\\*."},
      {"FOO.", "C:\\WORK\\FOO."},
      {"VERYLONGNAME.TXT", "C:\\WORK\\VERYLONG.TXT"},
      {"A.B.C", "C:\\WORK\\A.C"},
      {"SUB\\*.TXT", "C:\\WORK\\SUB\\*.TXT"},
      // A dot in a folder's name is not an extension.
      {"\\DIR.X\\FOO.", "C:\\DIR.X\\FOO."},
      {"\\DIR.X", "C:\\DIR.X\\*.*"},
      {"\\NOWHERE\\X", "C:\\NOWHERE\\X.*"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.word);
    OptionRun run;
    std::vector<std::string> args;
    // An empty word stands for running with no path word at all.
    if (*c.word) args.emplace_back(c.word);
    ASSERT_EQ(run.Parse("", args), -1);
    EXPECT_EQ(run.lister.settings.path.str(), c.path);
  }
}

// With more = 252 the folder part "C:\" plus 252 characters is 255 long and is kept whole; with
// 253 it reaches 256 and the run exits with code 1.
TEST(Options, APathIsKeptWholeUpToAFolderOf255CharactersAndRefusedBeyond) {
  // "C:\" and 252 more characters make a folder path of 255.
  for (std::size_t more : {252u, 253u}) {
    SCOPED_TRACE(more);
    OptionRun run;
    const std::string folder = "C:\\" + std::string(more, 'D');
    const int code = run.Parse("", {folder + "\\*.TXT"});
    if (more == 252) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(run.lister.settings.path.str(), folder + "\\*.TXT");
    } else {
      EXPECT_EQ(code, 1);
      // A path that is too long prints only its own one-line message, with no help screen before
      // it.
      EXPECT_EQ(run.con.Transcript(), "Path too long: " + folder + "\\*.TXT\r\n");
    }
  }
}

}  // namespace
