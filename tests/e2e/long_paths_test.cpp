// Deep folders on a real drive: the lister lists the folder it is in at
// every depth its paths carry and refuses deeper ones; the tools change the
// very file they are given, or nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempDir;

namespace {

/// Makes folders under `base` so that `prefix` followed by a '\' or '/' and
/// each folder's name, for all of them, is `length` characters long; names
/// are valid 8.3 names in lower case, so their DOS names have the same
/// length. Returns the deepest folder.
fs::path MakeDepth(const fs::path& base, std::size_t prefix, std::size_t length) {
  fs::path dir = base;
  std::size_t left = length - prefix;
  char letter = 'a';
  while (left > 0) {
    std::size_t n = std::min<std::size_t>(8, left - 1);
    if (left - 1 - n == 1) --n;  // never leave room for a separator alone
    dir /= std::string(n, letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    left -= n + 1;
  }
  fs::create_directories(dir);
  return dir;
}

/// The DOS path of a folder below a drive's root: "W:" and its names in
/// upper case, '\' before each.
std::string DosPathBelow(const fs::path& root, const fs::path& dir) {
  std::string out = "W:";
  for (const auto& part : fs::relative(dir, root)) {
    out += '\\';
    for (char c : part.string()) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::map<std::string, std::string> Env(const fs::path& root) {
  return {{"PELMORA_DRIVES", "W=" + root.string()}, {"PELM", "\x01unset"},
          {"HUESMITH", "\x01unset"}, {"SHELLFIX", "\x01unset"}};
}

TEST(LongPaths, TheListerListsItsFolderUpTo255CharactersAndRefusesLonger) {
  for (std::size_t length : {66u, 67u, 76u, 78u, 79u, 80u, 255u, 256u, 300u}) {
    SCOPED_TRACE(length);
    TempDir tmp;
    const fs::path root = tmp.path() / "w";
    const fs::path dir = MakeDepth(root, 2, length);
    const std::string dos = DosPathBelow(root, dir);
    ASSERT_EQ(dos.size(), length);
    tmp.Write(fs::relative(dir, tmp.path()) / "a.txt", "1");
    tmp.Write(fs::relative(dir, tmp.path()) / "b.txt", "22");
    // What a cut path would find instead: names in the folder above.
    tmp.Write(fs::relative(dir.parent_path(), tmp.path()) / "decoy.txt", "333");

    const ProcessResult listing = RunProcess(PELMORA_PELM_EXE, {"/R", "/-P", "/1"}, dir, Env(root));
    const ProcessResult txt = RunProcess(PELMORA_PELM_EXE, {"/R", "/B", "*.txt"}, dir, Env(root));
    if (length <= 255) {
      EXPECT_EQ(listing.exitCode, 0) << listing.out;
      EXPECT_NE(listing.out.find("\n Directory of " + dos + "\\*.*\n"), std::string::npos) << listing.out;
      EXPECT_NE(listing.out.find("\na        txt        1 "), std::string::npos) << listing.out;
      EXPECT_NE(listing.out.find(" in 4 files,"), std::string::npos) << listing.out;
      EXPECT_EQ(txt.exitCode, 0);
      EXPECT_EQ(txt.out, "A.TXT \nB.TXT \n\n");
    } else {
      for (const ProcessResult& r : {listing, txt}) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.rfind("Path too long: " + dos.substr(0, 256), 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("DECOY"), std::string::npos);
        EXPECT_EQ(r.out.find("decoy"), std::string::npos);
      }
    }
  }
}

/// Every file of a folder with its contents.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

// Keys for huesmith read from standard input: F2 (next colour), F10 (save), Esc.
const std::string kBrighterAndSave = "\x1bOQ\x1b[21~\x1b";

TEST(LongPaths, TheToolsChangeTheFileNamedOrNothing) {
  const std::string lister = ReadFile(PELMORA_PELM_EXE);
  const std::string command = std::string(3000, ' ') + "\x03" "DIR" + std::string(100, ' ');
  struct Case {
    const char* name;
    std::size_t length;  // of the folder's path (host path, or DOS path for "beside")
    std::string changed;  // the one file that must change; empty: none
  };
  const Case cases[] = {
      {"shellfix", 100, "command.com.new"}, {"shellfix", 256, ""},
      {"huesmith", 100, "pelm.new"},        {"huesmith", 256, ""},
      {"huesmith beside", 100, "pelm"},     {"huesmith beside", 256, ""},
  };
  for (const Case& c : cases) {
    const std::string tool = c.name;
    SCOPED_TRACE(tool + " " + std::to_string(c.length));
    TempDir tmp;
    const fs::path root = tmp.path() / "w";
    fs::create_directories(root);
    const fs::path dir = tool == "huesmith beside" ? MakeDepth(root, 2, c.length)
                                                   : MakeDepth(root, root.string().size(), c.length);
    ASSERT_EQ(tool == "huesmith beside" ? DosPathBelow(root, dir).size() : dir.string().size(), c.length);
    for (const char* name : {"command.com", "command.com.new", "pelm", "pelm.new"})
      tmp.Write(fs::relative(dir / name, tmp.path()), std::string(name).find("pelm") == 0 ? lister : command);
    fs::copy_file(PELMORA_HUESMITH_EXE, dir / "huesmith");
    const auto before = Contents(dir);

    ProcessResult r;
    if (tool == "shellfix") {
      r = RunProcess(PELMORA_SHELLFIX_EXE, {(dir / "command.com.new").string()}, dir, Env(root), "y");
    } else if (tool == "huesmith") {
      r = RunProcess(PELMORA_HUESMITH_EXE, {(dir / "pelm.new").string()}, dir, Env(root), kBrighterAndSave);
    } else {
      r = RunProcess((dir / "huesmith").string(), {}, dir, Env(root), kBrighterAndSave);
    }
    const auto after = Contents(dir);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, data] : before) {
      EXPECT_EQ(after.at(name) != data, name == c.changed) << name;
    }
    if (c.changed.empty()) {
      EXPECT_EQ(r.exitCode, 1) << r.out;
      // Error lines go to standard error when the output is not a screen.
      EXPECT_NE(r.err.find("Error:  Path too long: "), std::string::npos) << r.out << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.out;
    }
  }
}

}  // namespace
