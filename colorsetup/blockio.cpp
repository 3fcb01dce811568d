// Finding, reading, checking and writing back the colour block inside a
// lister executable. The file is only ever read and patched in place.
#include <array>
#include <cstring>
#include <vector>

#include "colorsetup/colortool.h"

namespace {

constexpr std::int64_t kChunkSize = 8192;
constexpr std::int64_t kChunkOverlap = 16;
constexpr std::size_t kMarkerSize = sizeof(kColorMarker);
constexpr std::size_t kEntriesSize = sizeof(ColorBlock::entries);

/// The file handle of one routine; closed on every way out.
class OpenFile {
 public:
  OpenFile(Dos& dos, std::string_view name, OpenMode mode) : dos_(dos), h_(dos.Open(name, mode)) {}
  ~OpenFile() {
    if (h_ >= 0) dos_.Close(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return h_ >= 0; }
  int handle() const { return h_; }

 private:
  Dos& dos_;
  int h_;
};

/// Ends the program for a failed read during loading: the DOS error code, or
/// kShortReadExit when the read came back short.
[[noreturn]] void ReadFailure(Dos& dos, bool shortRead) {
  int code = dos.ExtendedError();
  Terminate(shortRead || code == 0 ? kShortReadExit : code);
}

/// Reads exactly `count` bytes or ends the program.
void ReadExactly(Dos& dos, int h, void* buffer, std::int64_t count) {
  std::int64_t got = dos.Read(h, buffer, count);
  if (got < 0) ReadFailure(dos, false);
  if (got != count) ReadFailure(dos, true);
}

bool MarkerAt(const unsigned char* p) { return std::memcmp(p, kColorMarker, kMarkerSize) == 0; }

/// Offset of the first marker's length byte in the file, searched in
/// overlapping chunks so that a marker lying across two chunks is seen
/// whole in the next one.
BlockPlace FindBlock(Dos& dos, int h) {
  BlockPlace place;
  std::int64_t size = dos.FileSize(h);
  if (size < kChunkOverlap) return place;
  std::vector<unsigned char> buf(kChunkSize);
  std::int64_t pos = 0;
  for (;;) {
    if (dos.Seek(h, pos) != pos) ReadFailure(dos, false);
    std::int64_t got = dos.Read(h, buf.data(), kChunkSize);
    if (got < 0) ReadFailure(dos, false);
    for (std::int64_t i = 0; i + static_cast<std::int64_t>(kMarkerSize) <= got; ++i) {
      // The byte before the marker is its length byte: a marker at the very
      // start of the file has none and cannot be a block.
      if (buf[i] == kColorMarker[0] && pos + i > 0 && MarkerAt(&buf[i])) {
        place.offset = pos + i - 1;
        place.found = true;
        return place;
      }
    }
    if (got <= kChunkOverlap || pos + got >= size) return place;
    pos += got - kChunkOverlap;
  }
}

Text Upper(std::string_view name) { return UpperCase(name); }

}  // namespace

void LoadBlock(ColorTool& tool, std::string_view name) {
  ToolContext& t = tool.t;
  Dos& dos = t.dos;
  Text upper = Upper(name);
  OpenFile f(dos, name, OpenMode::ReadOnly);
  if (!f.ok()) {
    Text msg("Can't open ");
    msg += upper;
    FatalError(t, msg);
  }
  BlockPlace place = FindBlock(dos, f.handle());
  if (!place.found) {
    Text msg("Don't recognize ");
    msg += upper;
    msg += " (file changed?)";
    FatalError(t, msg);
  }

  ColorBlock block{};
  if (dos.Seek(f.handle(), place.offset) != place.offset) ReadFailure(dos, false);
  ReadExactly(dos, f.handle(), block.marker, sizeof(block.marker));
  std::array<std::uint8_t, 5> colours{};
  ReadExactly(dos, f.handle(), colours.data(), colours.size());
  block.norm = colours[0];
  block.dirs = colours[1];
  block.hidd = colours[2];
  block.zips = colours[3];
  place.afterZips = colours[4];
  if (place.afterZips == kNoFiller) {
    // No filler: that byte was the first entry's length byte.
    std::int64_t back = dos.Tell(f.handle()) - 1;
    if (dos.Seek(f.handle(), back) != back) ReadFailure(dos, false);
  } else {
    block.filler = place.afterZips;
  }
  ReadExactly(dos, f.handle(), block.entries, kEntriesSize);

  for (const ExtColor& e : block.entries) {
    if (e.length > 3) {
      Text msg(upper);
      msg += "  corrupt!";
      FatalError(t, msg);
    }
  }
  tool.block = block;
  tool.place = place;
}

Text ShownName(std::string_view name, std::size_t room) {
  Text upper = UpperCase(name);
  if (upper.size() <= room) return upper;
  Text shown("...");
  shown += upper.view().substr(upper.size() - (room > 3 ? room - 3 : 0));
  return shown;
}

bool SaveBlock(ColorTool& tool, std::string_view name) {
  ToolContext& t = tool.t;
  Dos& dos = t.dos;
  const BlockPlace& place = tool.exePlace;

  bool written = false;
  bool running = false;
  {
    OpenFile f(dos, name, OpenMode::ReadWrite);
    // A program file the system is running cannot be written until it
    // ends: that save fails, and the changes stay for another try.
    running = !f.ok() && dos.ExtendedError() == doserr::SharingViolation;
    if (!f.ok() && !running) {
      Text msg("Can't open ");
      msg += Upper(name);
      FatalError(t, msg);
    }
    // What goes back: the four base colours, the filler when the block has
    // one, the entries; exactly the bytes LoadBlock read after the marker.
    std::vector<std::uint8_t> out{tool.block.norm, tool.block.dirs, tool.block.hidd,
                                  tool.block.zips};
    if (place.afterZips != kNoFiller) out.push_back(place.afterZips);
    const auto* entries = reinterpret_cast<const std::uint8_t*>(tool.block.entries);
    out.insert(out.end(), entries, entries + kEntriesSize);

    const int h = f.handle();
    std::uint8_t marker[9] = {};
    const std::int64_t dataAt = place.offset + static_cast<std::int64_t>(sizeof(marker));
    // The file must still hold the marker at the block's place and the whole
    // block after it: a write never grows the file or lands elsewhere.
    const auto size = static_cast<std::int64_t>(out.size());
    std::vector<std::uint8_t> old(out.size());
    written = f.ok() && place.found && dos.Seek(h, place.offset) == place.offset &&
              dos.Read(h, marker, sizeof(marker)) == static_cast<std::int64_t>(sizeof(marker)) &&
              marker[0] == kMarkerSize && MarkerAt(&marker[1]) &&
              dos.FileSize(h) >= dataAt + size && dos.Seek(h, dataAt) == dataAt &&
              dos.Read(h, old.data(), size) == size && dos.Seek(h, dataAt) == dataAt;
    if (written) {
      const std::int64_t put = dos.Write(h, out.data(), size);
      if (put != size) {
        // A write cut short (a full disk, a failing drive) would leave half
        // a table behind: the bytes that were there go back.
        written = false;
        if (put > 0 && dos.Seek(h, dataAt) == dataAt) dos.Write(h, old.data(), put);
      }
    }
  }

  const std::string_view before = written ? " New Colors saved to " : " Error writing to ";
  const std::string_view after = running ? " (program running) " : " ";
  Text msg(before);
  msg += ShownName(name, 80 - before.size() - after.size());
  msg += after;
  if (written) tool.clean = true;
  PutText(t, 40 - static_cast<int>(msg.size() / 2), tool.Row(24), msg, 14, 4);
  return written;
}

void LoadFromOther(ColorTool& tool) {
  ToolContext& t = tool.t;
  Text prompt("Enter file to LOAD :");
  prompt += Blanks(33);
  PutText(t, 15, tool.Row(24), prompt, 14, 0);
  t.con.MoveCursor(37, tool.Row(24));
  Text typed;
  int code = EditField(t, typed, 30);
  // The file is opened by the name as typed (host file names keep their
  // case); messages show it in upper case.
  Text name = UpperCase(typed);

  if (!name.empty() && code != editcode::Esc) {
    if (FileExists(t, typed)) {
      LoadBlock(tool, typed);
      tool.clean = false;
    } else {
      DrawValues(tool);
      Text msg("Error reading from :  ");
      msg += name;
      msg += " ";
      const int half = static_cast<int>(name.size() / 2);
      PutText(t, 28 - half, tool.Row(24), msg, 14, 4);
      t.con.MoveCursor(51 + half, tool.Row(24));
      WaitKey(t);
    }
  }
  DrawValues(tool);
}
