/* The least a one-column listing of a folder has to do, as a reference for
 * the lister's time: read the folder's names (getdents64 through readdir),
 * look at each entry the listing shows once (fstatat; dot-files are hidden
 * and not shown), turn its time into local time, format one line and write
 * the lines in 64 KB blocks. No sorting: it is a floor, not a rival.
 *
 *   floor_listing [folder]        (default: the current folder)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

/* Digits of v right-aligned in `width` characters ending at `end`. */
static char *right(char *end, unsigned long long v, int width) {
  char *p = end;
  do {
    *--p = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (end - p < width) *--p = ' ';
  return p;
}

int main(int argc, char **argv) {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  DIR *d = opendir(argc > 1 ? argv[1] : ".");
  if (d == NULL) return 1;
  const int dfd = dirfd(d);
  struct dirent *de;
  while ((de = readdir(d)) != NULL) {
    if (de->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dfd, de->d_name, &st, 0) != 0) continue;
    struct tm tm;
    localtime_r(&st.st_mtime, &tm);

    char line[320];
    size_t n = strlen(de->d_name);
    memcpy(line, de->d_name, n);
    while (n < 13) line[n++] = ' ';
    char num[24];
    char *end = num + sizeof num;
    if (S_ISDIR(st.st_mode)) {
      memcpy(line + n, "   <DIR>", 8);
      n += 8;
    } else {
      char *p = right(end, (unsigned long long)st.st_size, 8);
      memcpy(line + n, p, (size_t)(end - p));
      n += (size_t)(end - p);
    }
    char *p = right(end, (unsigned)tm.tm_mday, 4);
    memcpy(line + n, p, 4);
    n += 4;
    line[n++] = '-';
    memcpy(line + n, months + 3 * tm.tm_mon, 3);
    n += 3;
    line[n++] = '-';
    line[n++] = (char)('0' + tm.tm_year % 100 / 10);
    line[n++] = (char)('0' + tm.tm_year % 10);
    p = right(end, (unsigned)(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12), 4);
    memcpy(line + n, p, 4);
    n += 4;
    line[n++] = ':';
    line[n++] = (char)('0' + tm.tm_min / 10);
    line[n++] = (char)('0' + tm.tm_min % 10);
    line[n++] = tm.tm_hour < 12 ? 'a' : 'p';
    line[n++] = '\n';

    if (used + n > sizeof out) flush_out();
    memcpy(out + used, line, n);
    used += n;
  }
  flush_out();
  closedir(d);
  return 0;
}
