// Local times of host entries: the bucketed offsets give what the C library
// gives, second for second, in zones with daylight saving in either
// hemisphere, with half-hour offsets, with short periods, and (where the
// zone files are installed) with leap seconds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/posix_folders.h"

namespace {

// Sets TZ for the test and puts back what was there.
class ZoneTest : public ::testing::Test {
 protected:
  ZoneTest() {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (old) oldZone_ = old;
  }
  ~ZoneTest() override {
    if (hadZone_)
      setenv("TZ", oldZone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void UseZone(const std::string& zone) {
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

// Local date and time fields as seconds, minus t: changes at every change
// of offset and at every leap second.
long long FieldOffset(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return 0;
  return static_cast<long long>(timegm(&tm)) - static_cast<long long>(t);
}

TEST_F(ZoneTest, BucketedOffsetsGiveTheLibrarysLocalTimes) {
  std::vector<std::string> zones = {
      "UTC0",
      "CET-1CEST,M3.5.0,M10.5.0/3",        // northern summer time
      "EST5EDT,M3.2.0,M11.1.0",
      "LHST-10:30LHDT-11,M10.1.0,M4.1.0",  // southern, half an hour
      "XST3XDT,J60/1:30,J67/4:45",         // a summer of one week
      "NPT-5:45",
  };
  // Zone files where they are installed, leap seconds among them.
  for (const char* file : {"Europe/Berlin", "America/Sao_Paulo", "Africa/Casablanca",
                           "Australia/Lord_Howe", "right/Europe/London"}) {
    struct stat st;
    if (stat(("/usr/share/zoneinfo/" + std::string(file)).c_str(), &st) == 0) zones.push_back(file);
  }
  constexpr time_t kFrom = 283996800;   // 1979-01-01
  constexpr time_t kTo = 4391971200;    // 2109-03-04
  constexpr time_t kStep = 25247;       // about seven hours, odd so that it meets every alignment
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    LocalTimes times;
    int changes = 0;
    long long before = FieldOffset(kFrom);
    for (time_t t = kFrom; t < kTo; t += kStep) {
      ASSERT_EQ(times.Of(t), DosTimeOf(t)) << t;
      const long long now = FieldOffset(t);
      if (now == before) continue;
      // A change since the last step: every second around it.
      time_t low = t - kStep, high = t;
      while (high - low > 1) {
        const time_t mid = low + (high - low) / 2;
        (FieldOffset(mid) == before ? low : high) = mid;
      }
      for (time_t u = high - 3; u <= high + 3; ++u) ASSERT_EQ(times.Of(u), DosTimeOf(u)) << u;
      before = now;
      ++changes;
    }
    if (zone != "UTC0" && zone != "NPT-5:45") {
      EXPECT_GT(changes, 20);
    }
  }
}

// Buckets met in any order take the offsets their neighbours found: times
// walked backwards, and leaping across the years, give the same.
TEST_F(ZoneTest, TimesInAnyOrderGiveTheLibrarysLocalTimes) {
  constexpr time_t kFrom = 283996800;  // 1979-01-01
  constexpr time_t kTo = 4391971200;   // 2109-03-04
  constexpr time_t kStep = 25247;
  constexpr time_t kSteps = (kTo - kFrom) / kStep;
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "LHST-10:30LHDT-11,M10.1.0,M4.1.0", "XST3XDT,J60/1:30,J67/4:45"}) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    LocalTimes backwards;
    for (time_t t = kTo; t >= kFrom; t -= kStep) ASSERT_EQ(backwards.Of(t), DosTimeOf(t)) << t;
    LocalTimes leaping;  // every 7919th step of the walk above, modulo its length
    for (time_t k = 0; k < kSteps; ++k) {
      const time_t t = kFrom + (k * 7919 % kSteps) * kStep;
      ASSERT_EQ(leaping.Of(t), DosTimeOf(t)) << t;
    }
  }
}

TEST_F(ZoneTest, TimesOutsideTheBucketedRangeAskTheLibrary) {
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  LocalTimes times;
  for (time_t t : {time_t{-1}, time_t{-86400LL * 400}, time_t{1} << 33, (time_t{1} << 33) + 5, time_t{0}}) {
    EXPECT_EQ(times.Of(t), DosTimeOf(t)) << t;
  }
}

}  // namespace
