/* The least a listing of the ZIP archives in a folder has to do, as a
 * reference for the lister's archive pass: read the folder's names, and for
 * each archive make four system calls (openat relative to the open folder,
 * one fstat for its kind, size and time, one pread of the tail that holds
 * the end record and a small central directory, close), then format a line
 * for the archive and one for each member, written in 64 KB blocks. A
 * central directory that does not fit in the tail costs one more pread.
 *
 *   floor_archives [folder]       (default: the current folder)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kTail = 4096, kEnd = 22, kCentral = 46 };

static char out[64 * 1024];
static size_t used;

static void flush_out(void) {
  size_t done = 0;
  while (done < used) {
    ssize_t n = write(1, out + done, used - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  used = 0;
}

static void put(const char *text, size_t n) {
  if (used + n > sizeof out) flush_out();
  if (n > sizeof out) n = sizeof out;
  memcpy(out + used, text, n);
  used += n;
}

static unsigned le16(const unsigned char *p) { return (unsigned)(p[0] | p[1] << 8); }
static unsigned long le32(const unsigned char *p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
         (unsigned long)p[3] << 24;
}

/* Digits of v right-aligned in `width` characters, appended at line + *n. */
static void right(char *line, size_t *n, unsigned long long v, int width) {
  char digits[24];
  char *end = digits + sizeof digits, *p = end;
  do {
    *--p = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (end - p < width) *--p = ' ';
  memcpy(line + *n, p, (size_t)(end - p));
  *n += (size_t)(end - p);
}

/* Name, size, date and time; the time as local broken-down time. */
static size_t entry_line(char *line, const char *name, size_t length, unsigned long long size,
                         int day, int month, int year, int hour, int minute) {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  size_t n = length > 255 ? 255 : length;
  memcpy(line, name, n);
  while (n < 13) line[n++] = ' ';
  right(line, &n, size, 8);
  right(line, &n, (unsigned)day, 4);
  line[n++] = '-';
  memcpy(line + n, months + 3 * (month >= 0 && month < 12 ? month : 0), 3);
  n += 3;
  line[n++] = '-';
  line[n++] = (char)('0' + year % 100 / 10);
  line[n++] = (char)('0' + year % 10);
  right(line, &n, (unsigned)(hour % 12 == 0 ? 12 : hour % 12), 4);
  line[n++] = ':';
  line[n++] = (char)('0' + minute / 10);
  line[n++] = (char)('0' + minute % 10);
  line[n++] = hour < 12 ? 'a' : 'p';
  return n;
}

static void list_archive(int dfd, const char *name) {
  static unsigned char tail[kTail];
  char line[400];
  const int fd = openat(dfd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  const off_t size = st.st_size;
  const size_t want = size < kTail ? (size_t)size : kTail;
  const off_t from = size - (off_t)want;
  const ssize_t got = pread(fd, tail, want, from);

  struct tm tm;
  localtime_r(&st.st_mtime, &tm);
  size_t n = entry_line(line, name, strlen(name), (unsigned long long)size, tm.tm_mday, tm.tm_mon,
                        tm.tm_year, tm.tm_hour, tm.tm_min);
  line[n++] = '\n';
  put(line, n);

  /* The end record: the last one in the tail. */
  long at = -1;
  for (long i = (long)got - kEnd; i >= 0; --i) {
    if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6) {
      at = i;
      break;
    }
  }
  if (at >= 0) {
    const unsigned long dirSize = le32(tail + at + 12), dirAt = le32(tail + at + 16);
    const unsigned char *dir = NULL;
    static unsigned char big[1 << 20];
    if ((off_t)dirAt >= from && (off_t)(dirAt + dirSize) <= from + got) {
      dir = tail + (dirAt - (unsigned long)from);
    } else if (dirSize <= sizeof big && pread(fd, big, dirSize, (off_t)dirAt) == (ssize_t)dirSize) {
      dir = big;
    }
    for (unsigned long p = 0; dir != NULL && p + kCentral <= dirSize;) {
      const unsigned char *h = dir + p;
      if (le32(h) != 0x02014b50UL) break;
      const unsigned nameLength = le16(h + 28);
      const unsigned long next = p + kCentral + nameLength + le16(h + 30) + le16(h + 32);
      if (next > dirSize) break;
      const unsigned date = le16(h + 14), time = le16(h + 12);
      n = entry_line(line, (const char *)h + kCentral, nameLength, le32(h + 24), (int)(date & 31),
                     (int)((date >> 5) & 15) - 1, (int)(date >> 9) + 80, (int)(time >> 11),
                     (int)((time >> 5) & 63));
      right(line, &n, le32(h + 20), 10);
      line[n++] = ' ';
      static const char hex[] = "0123456789abcdef";
      const unsigned long crc = le32(h + 16);
      for (int k = 28; k >= 0; k -= 4) line[n++] = hex[(crc >> k) & 15];
      line[n++] = '\n';
      put(line, n);
      p = next;
    }
  }
  close(fd);
}

int main(int argc, char **argv) {
  DIR *d = opendir(argc > 1 ? argv[1] : ".");
  if (d == NULL) return 1;
  const int dfd = dirfd(d);
  struct dirent *de;
  while ((de = readdir(d)) != NULL) {
    const size_t n = strlen(de->d_name);
    if (n > 4 && strcasecmp(de->d_name + n - 4, ".zip") == 0) list_archive(dfd, de->d_name);
  }
  flush_out();
  closedir(d);
  return 0;
}
