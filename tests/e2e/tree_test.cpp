// pelm /S run as a real process on a tree made by the test: every entry of
// the tree is listed once, links to folders are listed but not followed,
// and the one summary adds up the whole tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::TempDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What the host shows of the tree below `top`, walked as a tree walker
// that does not follow links: the entries, the folders entered (`top`
// included) and the bytes of the files (a link to a file has its size).
struct TreeFigures {
  std::int64_t entries = 0;
  std::int64_t folders = 1;
  std::int64_t bytes = 0;
};

TreeFigures Figures(const fs::path& top) {
  TreeFigures f;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(top)) {
    ++f.entries;
    if (e.is_directory() && !e.is_symlink()) ++f.folders;
    std::error_code ec;
    if (fs::is_regular_file(e.path(), ec)) f.bytes += static_cast<std::int64_t>(fs::file_size(e.path()));
  }
  return f;
}

class Tree : public ::testing::Test {
 protected:
  // tree/ holds files at three depths, a hidden file and a hidden folder,
  // a link to a file, a link to a folder above it (a loop if followed) and
  // a link that leads nowhere.
  Tree() {
    dir.Write("tree/top.txt", std::string(1500, 't'));
    dir.Write("tree/one/a.c", std::string(10, 'a'));
    dir.Write("tree/one/two/deep.txt", std::string(70000, 'd'));
    dir.Write("tree/one/two/Long File Name.text", std::string(3, 'l'));
    dir.Write("tree/.hidden", "h");
    dir.Write("tree/.cache/x.bin", std::string(4096, 'x'));
    fs::create_directories(dir.path() / "tree" / "empty");
    fs::create_symlink(dir.path() / "tree" / "top.txt", dir.path() / "tree" / "one" / "to-top");
    fs::create_directory_symlink(dir.path() / "tree", dir.path() / "tree" / "one" / "loop");
    fs::create_symlink(dir.path() / "tree" / "missing", dir.path() / "tree" / "dangling");
  }

  ProcessResult Pelm(const std::vector<std::string>& args) {
    const std::map<std::string, std::string> env = {
        {"PELMORA_DRIVES", "C=" + dir.path().string()}, {"PELM", "\x01unset"}, {"COLUMNS", "80"},
        {"LINES", "25"}};
    return RunProcess(PELMORA_PELM_EXE, args, dir.path(), env);
  }

  TempDir dir;
};

// /S /B /H lists every entry of the tree once, one full path a line and
// nothing else, each folder after the folder that holds it.
TEST_F(Tree, BareListHoldsEveryEntryOnce) {
  const ProcessResult r = Pelm({"/S", "/B", "/H", "C:\\TREE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  EXPECT_EQ(static_cast<std::int64_t>(lines.size()), Figures(dir.path() / "tree").entries) << r.out;
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << r.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].rfind("C:\\TREE\\", 0), 0u) << lines[i];
    // A folder's entries come after the line that names the folder.
    const std::string folder = lines[i].substr(0, lines[i].rfind('\\'));
    if (folder != "C:\\TREE") {
      const auto named = std::find(lines.begin(), lines.end(), folder);
      EXPECT_LT(named - lines.begin(), static_cast<std::ptrdiff_t>(i)) << lines[i];
    }
  }
  // The link to a folder is listed, never entered.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "C:\\TREE\\ONE\\LOOP"), lines.end()) << r.out;
  for (const std::string& l : lines) EXPECT_EQ(l.find("LOOP\\"), std::string::npos) << l;
}

// /S /B /E /H prints exactly the absolute host paths a tree walk finds
// (every entry below the folder, links not followed), nothing else.
TEST_F(Tree, LongNamesListTheTreeAsTheHostHasIt) {
  const ProcessResult r = Pelm({"/S", "/B", "/E", "/H", "C:\\TREE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path() / "tree"))
    found.push_back(e.path().string());
  std::sort(lines.begin(), lines.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(lines, found) << r.out;
}

// The summary of /S counts every entry the tree walk sees and the "." and
// ".." of each folder listed, and adds up the sizes the host shows.
TEST_F(Tree, SummaryAddsUpTheTree) {
  const ProcessResult r = Pelm({"/S", "/H", "/R", "/-P", "C:\\TREE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const TreeFigures f = Figures(dir.path() / "tree");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\n *([0-9,]+) bytes \( *[0-9.]+[kM]\) in ([0-9]+) files?,)")))
      << r.out;
  std::string bytes = m[1];
  std::erase(bytes, ',');
  EXPECT_EQ(std::stoll(bytes), f.bytes) << r.out;
  EXPECT_EQ(std::stoll(m[2]), f.entries + 2 * f.folders) << r.out;
  // One header per folder entered; the volume line only once.
  std::int64_t headers = 0;
  for (const std::string& l : Lines(r.out)) headers += l.rfind(" Directory of C:\\TREE", 0) == 0;
  EXPECT_EQ(headers, f.folders) << r.out;
  EXPECT_EQ(r.out.find(" Volume ("), r.out.rfind(" Volume (")) << r.out;
}

}  // namespace
