// DOS and BIOS services as the three programs rely on them: directory
// searches over drives, disk figures, attributes, file handles, rename,
// environment, parameters, path expansion and termination.
//
// Implementations: PosixDos (drives mapped onto folders of a POSIX system,
// posix_dos.h) and MemoryDos (drives held in memory for tests, memory_dos.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortstr.h"

// DOS attribute bits.
namespace attr {
inline constexpr std::uint8_t ReadOnly = 0x01;
inline constexpr std::uint8_t Hidden = 0x02;
inline constexpr std::uint8_t System = 0x04;
inline constexpr std::uint8_t VolumeLabel = 0x08;
inline constexpr std::uint8_t Directory = 0x10;
inline constexpr std::uint8_t Archive = 0x20;
}  // namespace attr

// DOS extended error codes used by the platform.
//
// How a call reports failure: it notes the code as the one ExtendedError
// gives back, then returns it (calls that return a status), -1 (calls that
// return a handle, a count, a position or a size) or false. Inside an
// implementation a step that can fail returns the code, 0 for success, and
// hands its result back through a reference.
namespace doserr {
inline constexpr int None = 0;
inline constexpr int InvalidFunction = 1;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int InsufficientMemory = 8;
inline constexpr int InvalidAccess = 12;
inline constexpr int InvalidDrive = 15;
inline constexpr int NotSameDevice = 17;
inline constexpr int NoMoreFiles = 18;
inline constexpr int WriteProtected = 19;
inline constexpr int DriveNotReady = 21;
inline constexpr int WriteFault = 29;
inline constexpr int GeneralFault = 31;
inline constexpr int SharingViolation = 32;
inline constexpr int DiskFull = 39;
inline constexpr int FileExists = 80;
}  // namespace doserr

/// Path widths. A folder's DOS path, without the '\' that closes it, may
/// be up to kFolderPathMax characters; the path of a file or of a search is
/// such a folder, its '\' and a name or pattern of up to kNameMax
/// characters. Every program checks a path against these widths where it
/// takes it in and refuses a longer one: a cut path would name another file.
inline constexpr std::size_t kFolderPathMax = 255;
inline constexpr std::size_t kNameMax = 255;
inline constexpr std::size_t kPathMax = kFolderPathMax + 1 + kNameMax;
using DosPath = ShortString<kPathMax>;
/// A folder's path with its closing '\'.
using DosFolder = ShortString<kFolderPathMax + 1>;

/// True when a path fits the widths above: its folder part (everything
/// before its last '\', '/' or ':') within kFolderPathMax characters and
/// the whole within kPathMax.
bool PathFits(std::string_view path);

/// Thrown to end the program with an exit code (DOS terminate). Each
/// program's entry routine catches it and returns the code, so whole runs
/// can be driven by tests on the in-memory platform.
struct ProgramExit {
  int code;
};

/// Ends the program with the given exit code.
[[noreturn]] inline void Terminate(int code) { throw ProgramExit{code}; }

/// The size a search gives for an entry it found by name but could not look
/// at (in a folder that may be read but not searched): its time is 0 and its
/// attributes hold only what the name told.
inline constexpr std::int64_t kUnknownSize = INT64_MIN;

/// The record a directory search fills. The search state sits in front;
/// from `attr` on it carries what a listing entry holds.
class NameTable;

struct FindData {
  // Search state, owned by the platform.
  std::string searchDir;       // key of the folder being searched (platform-defined)
  std::array<char, 11> fcb{};  // pattern in 11-character FCB form
  std::uint8_t searchMask = 0;
  std::uint32_t nextIndex = 0;  // next directory slot to look at
  bool labelSearch = false;
  // Set by the caller: whether the search is to fill hostName. One that
  // never reads it spares a copy per entry (a platform may still fill it).
  bool withHostName = true;
  // The platform's table of that folder as a step last found it, and the
  // generation of the platform's tables it belongs to: the next step takes
  // it as it stands while no table has been dropped since, without finding
  // the folder again (platform-defined; null when not kept).
  NameTable* searchTable = nullptr;
  std::uint64_t searchGeneration = 0;
  // The entry found.
  std::uint8_t attr = 0;
  std::uint32_t time = 0;  // DOS packed: date in the high 16 bits
  std::int64_t size = 0;  // kUnknownSize when the entry's details could not be read
  ShortString<12> name;  // 8.3 name, the dot left out when there is no extension
  std::string hostName;  // the same entry's name on the host, UTF-8 ("." and ".." for the links)
  bool link = false;     // the entry is a link to another place (its figures are the target's)
};

/// Allocation information of a drive.
struct AllocationInfo {
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t bytesPerSector = 0;
};

/// Open modes.
enum class OpenMode { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

class Dos {
 public:
  virtual ~Dos() = default;

  // --- Directory search (21h/4Eh, 4Fh). 0 = found, else a DOS error code
  // (18 no more files, 2/3 not found, 15 invalid drive, 21 not ready).
  virtual int FindFirst(std::string_view path, std::uint8_t mask, FindData& fd) = 0;
  virtual int FindNext(FindData& fd) = 0;

  // --- Disk (drive number 1 = A). Bytes, or -1 when invalid or unreadable.
  virtual std::int64_t DiskFree(int drive) = 0;
  virtual std::int64_t DiskSize(int drive) = 0;
  virtual bool GetAllocationInfo(int drive, AllocationInfo& info) = 0;

  /// Code of the last failed call (21h/59h); 0 when none failed yet.
  virtual int ExtendedError() const = 0;

  // --- Attributes (21h/43h). 0 = done, else the DOS error code.
  virtual int GetAttributes(std::string_view path, std::uint8_t& attributes) = 0;
  virtual int SetAttributes(std::string_view path, std::uint8_t attributes) = 0;

  // --- File handles. Open returns a handle >= 0, or -1 (see ExtendedError).
  // Read and Write return the count moved, or -1. Seek is absolute and
  // returns the new position or -1. Reads are buffered by the platform.
  virtual int Open(std::string_view path, OpenMode mode) = 0;
  virtual std::int64_t Read(int handle, void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(int handle, const void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Seek(int handle, std::int64_t position) = 0;
  virtual std::int64_t Tell(int handle) = 0;
  virtual std::int64_t FileSize(int handle) = 0;
  virtual int Close(int handle) = 0;

  /// Rename (21h/56h): never replaces an existing entry. 0 = done.
  virtual int Rename(std::string_view oldPath, std::string_view newPath) = 0;

  /// Environment variable by name (upper-cased); empty when unset.
  virtual std::string GetEnv(std::string_view name) const = 0;
  /// Word 0 is the running program's full path, then the parameters.
  virtual const std::vector<std::string>& Params() const = 0;

  /// Current drive, 1 = A.
  virtual int CurrentDrive() const = 0;
  /// Full upper-case DOS path of a path as the user typed it (UTF-8):
  /// drive, colon, directory from the root, "." and ".." resolved, '\'
  /// separators. Relative to the drive's current directory. A component
  /// that names an entry by its host name becomes that entry's DOS name;
  /// every other one is converted to code page 437 (Utf8ToCp437, upper
  /// case). Never fails: a path on an unknown drive expands from its root.
  virtual std::string ExpandPath(std::string_view path) const = 0;

  /// The absolute host path (the host's own separators: '/' on POSIX
  /// systems, '\' after the drive on Windows) of the entry or folder a DOS
  /// path names, a drive's root being its host folder; empty when it names
  /// nothing.
  virtual std::string HostPath(std::string_view path) const = 0;
  /// The DOS path of the folder an absolute host path names, on the drive
  /// that holds it (the deepest mapping); empty when no drive holds it or
  /// it cannot be reached by name. Drives without host folders hold none.
  virtual std::string DosPathOfHost(std::string_view /*hostPath*/) { return {}; }
};

/// Reads a text file line by line through a Dos handle. A line ends at CR LF
/// or at a lone LF; only its first 255 characters are kept and the rest of a
/// longer line is skipped. A lone CR is taken as data.
class TextFile {
 public:
  TextFile(Dos& dos, std::string_view path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  bool IsOpen() const { return handle_ >= 0; }
  bool AtEnd();
  ShortString<255> ReadLine();

 private:
  int Next();  // next byte or -1
  Dos& dos_;
  int handle_ = -1;
  std::vector<unsigned char> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
};

// --- Helpers shared by both implementations (dospath.cpp).

/// Expands the name and extension of a pattern to the 11-character FCB form
/// ('*' fills the rest of its part with '?', a missing part is blanks).
std::array<char, 11> ToFcbPattern(std::string_view pattern);
/// The FCB form of a name ("README" -> "README     ", "A.B" -> "A       B  ").
std::array<char, 11> ToFcbName(std::string_view name);
/// True when every position matches ('?' matches anything, blank included).
bool FcbMatches(const std::array<char, 11>& pattern, const std::array<char, 11>& name);
/// Packs a local broken-down time as a DOS date and time, clamped to
/// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
std::uint32_t PackDosTime(int year, int month, int day, int hour, int minute, int second);
/// Local broken-down time of a count of seconds since 1970 (UTC); false
/// when the system cannot give it.
bool LocalTimeOf(std::int64_t seconds, int& year, int& month, int& day, int& hour, int& minute, int& second);
