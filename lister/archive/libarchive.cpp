// Every other common archive format through libarchive: tar (plain or
// compressed), single compressed files, 7z, RAR 4 and 5, CAB, ISO 9660,
// cpio, ar (Debian packages) and RPM. Only these formats and filters are
// registered. libarchive reads the archive through callbacks on the open
// file, so the pass's one opening serves it as it serves the other parsers.
#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/archive/archive_io.h"
#include "lister/textout.h"
#include "platform/cp437.h"

using archive_io::ArchiveFile;

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kNameKept = 255;
constexpr std::size_t kDetailKept = 50;

struct Source {
  ArchiveFile& file;
  const ParseRequest& request;
  std::int64_t position = 0;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kReadBlock);
};

la_ssize_t ReadBlock(struct archive*, void* data, const void** block) {
  auto* s = static_cast<Source*>(data);
  std::size_t got = s->file.ReadAt(s->position, s->buffer.data(), s->buffer.size());
  s->position += static_cast<std::int64_t>(got);
  if (s->request.progress != nullptr) s->request.progress(s->request.progressContext, s->position);
  *block = s->buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SkipBytes(struct archive*, void* data, la_int64_t request) {
  auto* s = static_cast<Source*>(data);
  const std::int64_t left = s->file.size() - s->position;
  const std::int64_t step = std::clamp<std::int64_t>(request, 0, left > 0 ? left : 0);
  s->position += step;
  return step;
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* s = static_cast<Source*>(data);
  std::int64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->file.size() : 0;
  std::int64_t target = base + offset;
  if (target < 0 || target > s->file.size()) return ARCHIVE_FATAL;
  s->position = target;
  return target;
}

std::string_view FilterSuffix(int code) {
  switch (code) {
    case ARCHIVE_FILTER_GZIP: return "gz";
    case ARCHIVE_FILTER_BZIP2: return "bz2";
    case ARCHIVE_FILTER_XZ: return "xz";
    case ARCHIVE_FILTER_LZMA: return "lzma";
    case ARCHIVE_FILTER_ZSTD: return "zst";
    case ARCHIVE_FILTER_LZIP: return "lz";
    case ARCHIVE_FILTER_LZ4: return "lz4";
    default: return "";
  }
}

std::string_view StreamName(int code) {
  switch (code) {
    case ARCHIVE_FILTER_GZIP: return "Gzip";
    case ARCHIVE_FILTER_BZIP2: return "Bzip2";
    case ARCHIVE_FILTER_XZ: return "Xz";
    case ARCHIVE_FILTER_LZMA: return "Lzma";
    case ARCHIVE_FILTER_ZSTD: return "Zstd";
    case ARCHIVE_FILTER_LZIP: return "Lzip";
    case ARCHIVE_FILTER_LZ4: return "Lz4";
    default: return "Stream";
  }
}

/// What the stream is packed with besides the archive format: the first
/// filter that compresses (an RPM's payload sits behind the RPM filter).
int CompressionFilter(struct archive* a, bool* rpm) {
  *rpm = false;
  int compression = ARCHIVE_FILTER_NONE;
  for (int i = 0; i < archive_filter_count(a); ++i) {
    int code = archive_filter_code(a, i);
    if (code == ARCHIVE_FILTER_RPM) *rpm = true;
    if (compression == ARCHIVE_FILTER_NONE && !FilterSuffix(code).empty()) compression = code;
  }
  return compression;
}

/// The method column: the format and what it is packed with, e.g.
/// "Tar.gz", "Rar5", "Cpio.xz", "Rpm.zst"; a single compressed file shows
/// the compression alone ("Gzip").
std::string FormatText(struct archive* a) {
  bool rpm = false;
  int compression = CompressionFilter(a, &rpm);
  std::string text;
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR: text = "Tar"; break;
    case ARCHIVE_FORMAT_CPIO: text = rpm ? "Rpm" : "Cpio"; break;
    case ARCHIVE_FORMAT_7ZIP: text = "7z"; break;
    case ARCHIVE_FORMAT_RAR: text = "Rar4"; break;
    case ARCHIVE_FORMAT_RAR_V5: text = "Rar5"; break;
    case ARCHIVE_FORMAT_CAB: text = "Cab"; break;
    case ARCHIVE_FORMAT_ISO9660: text = "Iso9660"; break;
    case ARCHIVE_FORMAT_AR: text = "Ar"; break;
    case ARCHIVE_FORMAT_RAW: return std::string(StreamName(compression));
    default: text = "Archive"; break;
  }
  if (compression != ARCHIVE_FILTER_NONE) (text += '.') += FilterSuffix(compression);
  return text;
}

/// True for formats that store their members unpacked: the packed size is
/// then the size, as long as no filter compresses the whole.
bool StoresUnpacked(struct archive* a) {
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_AR: {
      bool rpm = false;
      return CompressionFilter(a, &rpm) == ARCHIVE_FILTER_NONE;
    }
    default: return false;
  }
}

/// DOS attributes from the Unix mode libarchive gives every entry:
/// read-only without the owner's write permission, a directory by its type.
std::uint8_t ModeAttributes(struct archive_entry* entry) {
  const auto mode = archive_entry_mode(entry);
  if (mode == 0) return 0xFF;
  std::uint8_t attributes = 0;
  if ((mode & 0200) == 0) attributes |= attr::ReadOnly;
  if (archive_entry_filetype(entry) == AE_IFDIR) attributes |= attr::Directory;
  return attributes;
}

/// A wide text as UTF-8 (what is no code point becomes U+FFFD).
std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  for (std::size_t i = 0; text[i] != 0 && out.size() < kNameKept * 4; ++i) {
    auto cp = static_cast<std::uint32_t>(text[i]);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

/// The stored path in code page 437: libarchive's UTF-8 or wide form where
/// it has one (names stored in Unicode), else the bytes as stored.
std::string EntryPath(struct archive_entry* entry) {
  std::string path;
  if (const char* utf8 = archive_entry_pathname_utf8(entry); utf8 != nullptr) {
    path = utf8;
  } else if (const wchar_t* wide = archive_entry_pathname_w(entry); wide != nullptr) {
    path = WideToUtf8(wide);
  } else if (const char* stored = archive_entry_pathname(entry); stored != nullptr) {
    path = stored;
  }
  return Utf8ToCp437(std::string_view(path).substr(0, kNameKept * 4), false);
}

/// The name a single compressed file's member goes by: the archive's own
/// name without its extension.
std::string StreamMemberName(std::string_view archiveName) {
  return std::string(archiveName.substr(0, archiveName.find('.')));
}

/// Names stored in Unicode reach libarchive's callers only in the charset
/// of the thread's locale; for the parse the thread uses a UTF-8 one (the
/// program's own locale, and other threads, are left alone).
class Utf8Locale {
 public:
  Utf8Locale() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(nullptr);
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

void Parse(ArchiveFile& file, const ParseRequest& request, bool singleStream,
           ArchiveContents& contents) {
  Utf8Locale utf8;
  struct archive* a = archive_read_new();
  if (a == nullptr) {
    contents.outcome = ArchiveOutcome::Damaged;
    return;
  }
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_rpm(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_ar(a);
  // A single compressed file is a stream of one member; the raw reader
  // takes anything, so it is offered only where the extension names a
  // compression, and only a stream that was decompressed counts.
  if (singleStream) archive_read_support_format_raw(a);

  Source source{file, request};
  archive_read_set_callback_data(a, &source);
  archive_read_set_read_callback(a, &ReadBlock);
  archive_read_set_skip_callback(a, &SkipBytes);
  archive_read_set_seek_callback(a, &SeekTo);

  int status = archive_read_open1(a);
  std::string method;
  bool unpacked = false;
  struct archive_entry* entry = nullptr;
  while (status == ARCHIVE_OK || status == ARCHIVE_WARN) {
    status = archive_read_next_header(a, &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) break;
    if (method.empty()) {
      if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW) {
        bool rpm = false;
        if (CompressionFilter(a, &rpm) == ARCHIVE_FILTER_NONE) {
          contents.outcome = ArchiveOutcome::NotOfKind;
          contents.detail = "not compressed data";
          archive_read_free(a);
          return;
        }
      }
      method = FormatText(a);
      unpacked = StoresUnpacked(a);
    }
    const bool raw = (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
    MemberValues values;
    SetMemberPath(values, raw ? StreamMemberName(request.archiveName) : EntryPath(entry));
    values.attr = raw ? 0xFF : ModeAttributes(entry);
    values.time = archive_entry_mtime_is_set(entry) != 0
                      ? archive_io::UnixToDosTime(archive_entry_mtime(entry))
                      : 0;
    values.size = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : 0;
    if (values.size < 0) values.size = 0;
    values.packedSize = unpacked ? values.size : kUnknownPacked;
    std::string text(1, archive_entry_is_encrypted(entry) > 0 ? '*' : ' ');
    text += method.substr(0, 8);
    text.resize(9, ' ');
    values.methodText = text;
    if (!KeepMember(contents, request, values)) break;
    if (raw) {
      // The one member's size is known only once the stream is read.
      la_int64_t total = 0;
      std::vector<char> sink(kReadBlock);
      la_ssize_t n = 0;
      while ((n = archive_read_data(a, sink.data(), sink.size())) > 0) total += n;
      contents.entries.back().size = total;
      if (n < 0) status = ARCHIVE_FATAL;
      break;
    }
  }
  if (status != ARCHIVE_EOF && status != ARCHIVE_OK && !contents.overflow) {
    contents.outcome = method.empty() && contents.empty() ? ArchiveOutcome::NotOfKind
                                                                   : ArchiveOutcome::Damaged;
    const char* error = archive_error_string(a);
    contents.detail = error != nullptr ? std::string(error).substr(0, kDetailKept) : "read error";
  }
  archive_read_free(a);
}

}  // namespace

void ParseWithLibarchive(ArchiveFile& file, const ParseRequest& request, ArchiveContents& contents) {
  Parse(file, request, false, contents);
}

void ParseStreamWithLibarchive(ArchiveFile& file, const ParseRequest& request,
                               ArchiveContents& contents) {
  Parse(file, request, true, contents);
}
