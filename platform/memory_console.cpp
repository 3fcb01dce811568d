/*
 * Records in strings and vectors what a real console would show, and serves scripted keys from a
 * deque of codes, each flagged as typed ahead or not. ReadKey joins a 0 and the code after it into
 * one extended key. KeyReady and DropTypeAhead look only at the leading run of typed-ahead codes,
 * so scripted answers queued behind that run survive a flush.
 */
#include "platform/memory_console.h"

MemoryConsole::MemoryConsole(int columns, int rows) : ScreenConsole(columns, rows) {}

void MemoryConsole::Queue(std::string_view codes, bool typeAhead) {
  // Each byte is queued as its own code, so "\0H" queues one extended key as two codes.
  for (char c : codes) keys_.push_back({static_cast<std::uint8_t>(c), typeAhead});
}

void MemoryConsole::QueueKeys(std::string_view codes) { Queue(codes, false); }

void MemoryConsole::QueueKey(std::uint8_t code) { keys_.push_back({code, false}); }

void MemoryConsole::QueueExtended(std::uint8_t scanCode) {
  keys_.push_back({0, false});
  keys_.push_back({scanCode, false});
}

void MemoryConsole::QueueTypeAhead(std::string_view codes) { Queue(codes, true); }

std::size_t MemoryConsole::KeysLeft() const { return keys_.size(); }

std::optional<ScreenConsole::Key> MemoryConsole::ReadKey() {
  if (keys_.empty()) return std::nullopt;
  std::uint8_t code = keys_.front().code;
  keys_.pop_front();
  // A 0 with nothing after it is returned as character 0, not as an extended key.
  if (code == 0 && !keys_.empty()) {
    std::uint8_t scan = keys_.front().code;
    keys_.pop_front();
    return Key{scan, true};
  }
  return Key{code, false};
}

// A scripted key at the front hides any typed-ahead codes queued behind it.
bool MemoryConsole::KeyReady() { return !keys_.empty() && keys_.front().typeAhead; }

void MemoryConsole::DropTypeAhead() {
  while (!keys_.empty() && keys_.front().typeAhead) keys_.pop_front();
}

std::string MemoryConsole::RowText(int row) const {
  std::string text;
  // A row outside 1 to Rows() gives an empty string.
  if (row < 1 || row > Rows()) return text;
  text.reserve(static_cast<std::size_t>(Columns()));
  // Coordinates are 1-based, and each cell gives one byte.
  for (int x = 1; x <= Columns(); ++x) text += static_cast<char>(CharAt(x, row));
  return text;
}

const std::string& MemoryConsole::StandardOutput() const { return stdoutText_; }
const std::string& MemoryConsole::Transcript() const { return transcript_; }
const std::vector<std::uint8_t>& MemoryConsole::TranscriptAttributes() const {
  return transcriptAttrs_;
}
const std::vector<int>& MemoryConsole::Tones() const { return tones_; }
int MemoryConsole::CursorStart() const { return cursorStart_; }
int MemoryConsole::CursorEnd() const { return cursorEnd_; }

void MemoryConsole::Tone(int hertz) { tones_.push_back(hertz); }
void MemoryConsole::Pause(int milliseconds) {
  // Zero and negative pauses add nothing.
  if (milliseconds > 0) paused_ += milliseconds;
}
void MemoryConsole::ToneOff() {}

void MemoryConsole::SetCursorShape(int startLine, int endLine) {
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

void MemoryConsole::Flush() { ++flushes_; }

void MemoryConsole::Written(std::string_view text, std::uint8_t attr) {
  transcript_ += text;
  // One attribute per byte keeps TranscriptAttributes the same length as Transcript.
  transcriptAttrs_.insert(transcriptAttrs_.end(), text.size(), attr);
}

void MemoryConsole::ShowStandardOutput(std::string_view bytes) { stdoutText_ += bytes; }

void MemoryConsole::WriteNotice(std::string_view line) {
  notices_ += line;
  notices_ += '\n';
}

void MemoryConsole::ShowBell() { tones_.push_back(kBellHertz); }
