// Archives cut off at every length: each walk ends, lists no member it did
// not list for the whole archive, and lists members in the same order.
#include <gtest/gtest.h>

#include "archive_bench.h"

namespace archivetest {
namespace {

struct Listing {
  bool rendered;
  std::vector<std::string> names;
};

Listing ListAs(const std::string& data, const std::string& name, bool sequential) {
  Bench b;
  b.dos.AddFile("C:\\", name, data);
  b.lister.settings.zipSequential = sequential;
  b.lister.settings.archiveComments = true;
  Listing l;
  l.rendered = b.Read(name);
  l.names = Names(b.TableMembers());
  EXPECT_EQ(FirstControlByte(b.Text()), std::string::npos);
  return l;
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

TEST(TruncatedArchives, EveryCutEndsTheWalk) {
  for (const std::string& fixture : AllFixtures()) {
    const std::string data = Fixture(fixture);
    const std::string name = DosName(fixture);
    const bool zip = name.ends_with(".ZIP");
    for (bool sequential : zip ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
      // The central directory is found from the end of the file, so a cut
      // archive may list nothing or, through a decoy, something else; the
      // walks from the front list a growing prefix of the whole.
      const bool fromFront = !zip || sequential;
      const Listing whole = ListAs(data, name, sequential);
      std::size_t previous = 0;
      for (std::size_t length = 0; length < data.size(); ++length) {
        Listing cut = ListAs(data.substr(0, length), name, sequential);
        SCOPED_TRACE(fixture + (sequential ? " /&" : "") + " cut at " + std::to_string(length));
        EXPECT_LE(cut.names.size(), whole.names.size());
        if (fromFront) {
          EXPECT_TRUE(IsPrefix(cut.names, whole.names));
          EXPECT_GE(cut.names.size(), previous);
          previous = cut.names.size();
        }
      }
    }
  }
}

TEST(TruncatedArchives, AMemberIsListedOnceItsHeaderAndNameAreThere) {
  // old30.arj: cut right behind the last member's name (before its comment,
  // header CRC and data) the member is listed; one byte earlier it is not.
  const std::string data = Fixture("hand/old30.arj");
  std::size_t nameEnd = data.find("LAST.TXT") + std::string("LAST.TXT").size() + 1;
  EXPECT_EQ(ListAs(data.substr(0, nameEnd), "OLD30.ARJ", false).names.size(), 5u);
  EXPECT_EQ(ListAs(data.substr(0, nameEnd - 1), "OLD30.ARJ", false).names.size(), 4u);

  const std::string lzh = Fixture("hand/methods.lzh");
  std::size_t headerEnd = lzh.find("LAST.TXT") + std::string("LAST.TXT").size() + 2;  // + CRC-16
  EXPECT_EQ(ListAs(lzh.substr(0, headerEnd), "METHODS.LZH", false).names.size(), 8u);
  EXPECT_EQ(ListAs(lzh.substr(0, headerEnd - 1), "METHODS.LZH", false).names.size(), 7u);
}

}  // namespace
}  // namespace archivetest
