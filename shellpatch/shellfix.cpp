#include "shellpatch/shellfix.h"

#include <cstring>
#include <vector>

#include "platform/held_termination.h"

namespace {

constexpr std::int64_t kBlockSize = 32768;
constexpr std::int64_t kBlockOverlap = 16;
constexpr std::int64_t kPatternSize = 4;

/// Messages show file names in upper case.
[[noreturn]] void FatalWithName(ToolContext& t, std::string_view message, std::string_view file) {
  Text text(message);
  text += UpperCase(file);
  FatalError(t, text);
}

/// The command file while it is open: closed and given back its
/// attributes on every way out, a failed read or write included.
class PatchSession {
 public:
  PatchSession(Dos& dos, std::string_view file, std::uint8_t attributes)
      : dos_(dos), file_(file), attributes_(attributes) {}
  ~PatchSession() {
    if (handle >= 0) dos_.Close(handle);
    dos_.SetAttributes(file_, attributes_);
  }
  PatchSession(const PatchSession&) = delete;
  PatchSession& operator=(const PatchSession&) = delete;
  int handle = -1;

 private:
  Dos& dos_;
  std::string file_;
  std::uint8_t attributes_;
};

/// A read or write that failed outright ends the program with the DOS
/// error code, as a run-time error would.
[[noreturn]] void RunTimeError(Dos& dos) {
  int code = dos.ExtendedError();
  Terminate(code != 0 ? code : doserr::GeneralFault);
}

std::int64_t Checked(Dos& dos, std::int64_t result) {
  if (result < 0) RunTimeError(dos);
  return result;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

bool PatchCommandFile(ToolContext& t, std::string_view file, const CommandPattern& find,
                      const CommandPattern* replace) {
  Dos& dos = t.dos;
  // A signal that would end the program while the attributes are lifted
  // waits until they are back; the search then stops and nothing is written.
  const HeldTermination held;
  std::uint8_t attributes = 0;
  if (dos.GetAttributes(file, attributes) != 0) FatalWithName(t, "Can't find ", file);
  if (attributes & attr::Directory) FatalWithName(t, "Can't change directory ", file);
  if (dos.SetAttributes(file, 0) != 0) FatalWithName(t, "Can't change attributes of ", file);

  const int opened = dos.Open(file, OpenMode::ReadWrite);
  if (opened < 0) {
    dos.SetAttributes(file, attributes);
    FatalWithName(t, "Can't open ", file);
  }
  std::int64_t hit = -1;
  {
    PatchSession session(dos, file, attributes);
    session.handle = opened;
    const int h = session.handle;
    const std::int64_t size = Checked(dos, dos.FileSize(h));

    // Blocks overlap by 16 bytes so that a pattern lying across two blocks
    // is seen whole in the next one; the first occurrence wins.
    std::vector<char> buf(kBlockSize);
    std::int64_t position = kBlockOverlap;
    while (hit < 0 && position < size && !held.Requested()) {
      const std::int64_t start = position - kBlockOverlap;
      Checked(dos, dos.Seek(h, start));
      const std::int64_t got = Checked(dos, dos.Read(h, buf.data(), kBlockSize));
      for (std::int64_t i = 0; i + kPatternSize <= got; ++i) {
        if (std::memcmp(&buf[i], find.data(), kPatternSize) == 0) {
          hit = start + i;
          break;
        }
      }
      if (got <= kBlockOverlap) break;  // no progress possible
      position = start + got;
    }

    if (hit >= 0 && held.Requested()) hit = -1;
    if (hit >= 0 && replace != nullptr) {
      // Look again right before writing: only the very bytes found change.
      char again[kPatternSize] = {};
      Checked(dos, dos.Seek(h, hit));
      const std::int64_t got = Checked(dos, dos.Read(h, again, kPatternSize));
      if (got != kPatternSize || std::memcmp(again, find.data(), kPatternSize) != 0) {
        hit = -1;
      } else {
        Checked(dos, dos.Seek(h, hit));
        if (Checked(dos, dos.Write(h, replace->data(), kPatternSize)) < kPatternSize) hit = -1;
      }
    }
  }
  return hit >= 0;
}

Text RenameLister(ToolContext& t, std::string_view path) {
  // The folder part keeps its full length: cutting it would name another
  // folder, and the lister must stay where it is.
  std::size_t split = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) {
      split = i;
      break;
    }
  }
  std::string_view rest = path.substr(split);
  ShortString<4> ext;
  if (std::size_t dot = rest.find('.'); dot != std::string_view::npos) ext = rest.substr(dot);

  Text target(path.substr(0, split));
  target += "DIR";
  target += ext;
  if (t.dos.Rename(path, target) != 0) return {};
  return target;
}

int RunShellfix(Platform platform) {
  ToolContext t(platform.dos, platform.console);
  Console& con = t.con;
  InitShared(t);
  ShowBanner(t, "Shellfix 1.0");
  con.WriteLine();

  if (SwitchGiven(t, '?')) {
    con.WriteLine(" Patches COMMAND.COM to rename the DIR command to DOR, so PELM.EXE can");
    con.WriteLine(" be renamed to DIR.EXE, for ease of use");
    con.WriteLine();
    con.WriteLine("   Usage:  SHELLFIX [/U] [command file] [pelm executable]");
    con.WriteLine();
    con.WriteLine("     /U  - undo a previously done patch.");
    con.WriteLine();
    con.Flush();
    return 0;
  }

  // The file is reached by the name as given (host file names keep their
  // case); messages show it in upper case.
  // Both names are taken (and checked) before anything is changed.
  Text file = NthParam(t, 1);
  if (file.empty()) file = "c:\\command.com";
  const Text shown = UpperCase(file);
  const DosPath lister = NthParam(t, 2);

  auto say = [&](std::initializer_list<std::string_view> parts) {
    Text line;
    for (std::string_view p : parts) line += p;
    con.WriteLine(line);
  };

  if (SwitchGiven(t, 'U')) {
    if (PatchCommandFile(t, file, kDorPattern, &kDirPattern)) {
      say({"Undo of patch in ", shown, " succesfull.  DOR renamed to DIR."});
    } else {
      say({shown, " not patched by shellfix."});
    }
  } else {
    Text question("Patching ");
    question += shown;
    question += ":  Are you sure (Y/N)? ";
    std::uint8_t key = 0;
    {
      // Asked where the user sees it, also when the output is redirected.
      StreamScope asking(con, Stream::Question);
      con.Write(question);
      con.Flush();
      key = con.GetKey();
      con.WriteLine();
    }
    con.WriteLine();
    if (key != 'Y' && key != 'y') {
      con.Flush();
      return 0;
    }
    if (PatchCommandFile(t, file, kDirPattern, &kDorPattern)) {
      say({"Patch to ", shown, " succesfull.  DIR renamed to DOR."});
    } else if (PatchCommandFile(t, file, kDorPattern, nullptr)) {
      say({shown, " is already patched by shellfix."});
    } else {
      FatalWithName(t, "Unable to patch ", file);
    }
  }
  con.WriteLine();

  if (!lister.empty()) {
    Text renamed = RenameLister(t, lister);
    if (!renamed.empty()) {
      say({"Renamed ", UpperCase(lister), " to ", UpperCase(renamed)});
    } else {
      say({"Unable to rename ", UpperCase(lister)});
    }
  }
  con.Flush();
  return 0;
}
