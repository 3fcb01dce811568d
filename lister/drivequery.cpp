// Free space and cluster size of the listed drive, with the Abort, Retry,
// Ignore prompt when the drive cannot be read, and the DOS error texts.
#include "lister/drivequery.h"

#include <cstdint>
#include <limits>

#include "platform/dospath.h"

namespace {

constexpr const char* kErrorTexts[36] = {
    "Invalid function",
    "File not found",
    "Path not found",
    "No Handles available",
    "Acces denied",
    "Invalid handle",
    "Memory control blocks destroyed",
    "Insufficient memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid access code",
    "Invalid data",
    "Reserved (14)",
    "Invalid drive",
    "Attempt to remove current directory",
    "Not the same device",
    "No more files",
    "Disk write-protected",
    "Unkown unit",
    "Drive not ready",
    "Unkown command",
    "CRC error",
    "Bad request structure length",
    "Seek error",
    "Unkown media type",
    "Sector not found",
    "Out of paper",
    "Write fault",
    "Read fault",
    "General fault",
    "Sharing violation",
    "Lock violation",
    "Invalid disk change",
    "FCB unavailable",
    "Sahring buffer overflow",
};

void WritePrompt(Console& con) {
  con.SetForeground(15);
  con.Write("A");
  con.SetForeground(7);
  con.Write("bort, ");
  con.SetForeground(15);
  con.Write("R");
  con.SetForeground(7);
  con.Write("etry, ");
  con.SetForeground(15);
  con.Write("I");
  con.SetForeground(7);
  con.Write("gnore ? ");
}

// The key as typed; a control code (the first half of an extended key,
// Esc, Enter) shows as a blank so that it cannot act on the terminal.
void EchoKey(Console& con, std::uint8_t key) {
  const char shown = key < 32 || key == 127 ? ' ' : static_cast<char>(key);
  con.Write(std::string_view(&shown, 1));
}

}  // namespace

std::string DosErrorText(int code) {
  // No code recorded (0) means DOS did not say why: the same text as for a
  // code outside the table.
  if (code >= 1 && code <= 36) return kErrorTexts[code - 1];
  return "Unkown error";
}

std::string DosErrorText(const Dos& dos) { return DosErrorText(dos.ExtendedError()); }

void QueryDriveSpace(Lister& lister) {
  Dos& dos = lister.dos;
  Console& con = lister.con;
  ListingState& state = lister.state;
  const char letter = lister.settings.path.empty() ? '@' : dospath::Upper(lister.settings.path[0]);
  const int drive = letter - 64;

  state.freeBytes = dos.DiskFree(drive);
  bool ignored = false;
  while (state.freeBytes < 0 && !ignored) {
    con.WriteLine();
    con.Write(DosErrorText(dos) + " (drive " + std::string(1, letter) + ")");
    con.WriteLine();
    WritePrompt(con);
    for (;;) {
      const std::uint8_t key = con.GetKey();
      EchoKey(con, key);
      con.WriteLine();
      const char upper = dospath::Upper(static_cast<char>(key));
      if (upper == 'A') Terminate(1);
      if (upper == 'I') {
        state.freeBytes = -2;
        ignored = true;
        break;
      }
      if (upper == 'R') {
        state.freeBytes = dos.DiskFree(drive);
        break;
      }
      con.Write("Abort, Retry, Ignore ? ");
    }
  }
  if (state.freeBytes < 0) return;

  AllocationInfo info;
  if (!dos.GetAllocationInfo(drive, info)) return;
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(info.sectorsPerCluster) * info.bytesPerSector;
  state.clusterSize = bytes > std::numeric_limits<std::uint32_t>::max()
                          ? std::numeric_limits<std::uint32_t>::max()
                          : static_cast<std::uint32_t>(bytes);
}
