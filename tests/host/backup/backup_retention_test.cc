// The retention rule of automatic backups, alone and on a folder.
#include "backup/backup_retention.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

constexpr uint64_t kDay = kMsPerDay;
// 2025-12-15 00:00 UTC.
constexpr uint64_t kD = 20437 * kDay;

// Entries for "ts", newest first as the listing gives them.
std::vector<AutoBackupFile> files(std::vector<uint64_t> ts) {
  std::vector<AutoBackupFile> out;
  for (uint64_t t : ts) out.push_back({t, auto_backup_name(t)});
  return out;
}

// What the rule deletes at "now"; by default every file lies before it.
std::vector<uint64_t> deleted(const std::vector<uint64_t>& ts, uint64_t now = UINT64_MAX) {
  std::vector<uint64_t> out;
  for (const AutoBackupFile& f : auto_backups_to_delete(files(ts), now)) out.push_back(f.ts);
  return out;
}

// Ten backups one minute apart on day D, newest first, then "older".
std::vector<uint64_t> ten_on_d_then(std::vector<uint64_t> older) {
  std::vector<uint64_t> ts;
  for (int i = 0; i < 10; ++i) ts.push_back(kD + 20 * 3'600'000 - i * 60'000);
  ts.insert(ts.end(), older.begin(), older.end());
  return ts;
}

TEST(RetentionRule, KeepsTenNewestAndTheNewestOfEachOfFourteenDays) {
  struct {
    const char* what;
    std::vector<uint64_t> ts;
    std::vector<uint64_t> want_deleted;
  } cases[] = {
      {"empty", {}, {}},
      {"ten of one day", ten_on_d_then({}), {}},
      {"eleven of one day: the oldest goes", ten_on_d_then({kD + 1}), {kD + 1}},
      {"newest of D-13 stays",
       ten_on_d_then({kD - 13 * kDay + 5, kD - 13 * kDay + 1}),
       {kD - 13 * kDay + 1}},
      {"newest of D-14 goes", ten_on_d_then({kD - 14 * kDay + 5}), {kD - 14 * kDay + 5}},
      {"one per day back to D-13, then D-14 and D-20",
       ten_on_d_then({kD - kDay, kD - 2 * kDay, kD - 13 * kDay, kD - 14 * kDay, kD - 20 * kDay}),
       {kD - 14 * kDay, kD - 20 * kDay}},
      {"old files among the ten newest stay",
       {kD, kD - 30 * kDay, kD - 30 * kDay - 1, kD - 90 * kDay},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want_deleted, deleted(c.ts)) << c.what;
}

TEST(RetentionRule, TheReferenceDayIsTheNewestFileNotToday) {
  // A shop closed for a month: everything is old, but it is judged against
  // its own newest file.
  uint64_t last = kD - 40 * kDay;
  std::vector<uint64_t> ts;
  for (int i = 0; i < 10; ++i) ts.push_back(last - i);
  ts.push_back(last - 5 * kDay);
  EXPECT_TRUE(deleted(ts).empty());
}

// One backup on each of the thirteen days before D, newest first.
std::vector<uint64_t> dailies_before_d() {
  std::vector<uint64_t> ts;
  for (uint64_t back = 1; back <= 13; ++back) ts.push_back(kD - back * kDay + 3'600'000);
  return ts;
}

TEST(RetentionRule, AFileNamedAfterThePresentIsSetApart) {
  const uint64_t now = kD + 21 * 3'600'000;
  const uint64_t ahead = kD + 3650 * kDay;
  std::vector<uint64_t> fourteen_days = ten_on_d_then(dailies_before_d());
  struct {
    const char* what;
    std::vector<uint64_t> ts;
    std::vector<uint64_t> want_deleted;
  } cases[] = {
      {"fourteen real days survive a file ten years ahead", [&] {
         std::vector<uint64_t> ts = {ahead};
         ts.insert(ts.end(), fourteen_days.begin(), fourteen_days.end());
         return ts;
       }(), {}},
      {"the future file is not one of the ten newest", [&] {
         std::vector<uint64_t> ts = {ahead};
         std::vector<uint64_t> eleven = ten_on_d_then({kD + 1});
         ts.insert(ts.end(), eleven.begin(), eleven.end());
         return ts;
       }(), {kD + 1}},
      {"a file a millisecond after the present is future", {now + 1, now - 15 * kDay}, {}},
      {"only future files", {ahead, ahead - 1}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want_deleted, deleted(c.ts, now)) << c.what;
}

TEST(RetentionRule, AJumpOfTheDatesKeepsTheFourteenDaysBeforeIt) {
  // Written while the clock stood ten years ahead (so the present then):
  // the days before the jump keep their newest backups; D-14 goes.
  const uint64_t ahead = kD + 3650 * kDay;
  std::vector<uint64_t> ts;
  for (int i = 0; i < 10; ++i) ts.push_back(ahead - i * 60'000);
  ts.push_back(kD + 5);
  ts.push_back(kD + 4);
  std::vector<uint64_t> dailies = dailies_before_d();
  ts.insert(ts.end(), dailies.begin(), dailies.end());
  ts.push_back(kD - 14 * kDay);
  EXPECT_EQ((std::vector<uint64_t>{kD + 4, kD - 14 * kDay}), deleted(ts, ahead));
  // Fourteen days apart is no jump: the rule as it stands.
  EXPECT_EQ((std::vector<uint64_t>{kD - 14 * kDay + 5}),
            deleted(ten_on_d_then({kD - 14 * kDay + 5})));
  EXPECT_TRUE(deleted(ten_on_d_then({kD - 15 * kDay})).empty()) << "fifteen days is a jump";
}

TEST(RetentionRule, DaysAreUtcNotLocal) {
  // 20:30 and 21:30 in Brazil (UTC-3) on one local day are 23:30 and 00:30
  // UTC: two days, so the older one is the newest of its day and stays.
  uint64_t evening = kD - 30 * 60'000;  // 23:30 UTC of D-1
  uint64_t night = kD + 30 * 60'000;    // 00:30 UTC of D
  std::vector<uint64_t> ts;
  for (int i = 0; i < 10; ++i) ts.push_back(night + 10 * 60'000 * (10 - i));
  ts.push_back(night);
  ts.push_back(evening);
  EXPECT_EQ((std::vector<uint64_t>{night}), deleted(ts));
}

TEST(PruneAutoBackups, DeletesOnlyWhatTheRuleNamesAndNothingElse) {
  BackupFixture f;
  const std::filesystem::path dir = f.auto_dir();
  for (int i = 0; i < 12; ++i) {
    BackupFixture::put_file(dir / auto_backup_name(kD + static_cast<uint64_t>(i)), "{}");
  }
  const char* strangers[] = {"Auto-1.json", "auto-1.JSON", "auto-1.json.tmp",
                             "auto-.json",  "auto-x.json", "leia.txt"};
  for (const char* name : strangers) BackupFixture::put_file(dir / name, "{}");
  prune_auto_backups(dir, [] { return Result<uint64_t>(kD + kDay); });
  std::vector<std::string> want(std::begin(strangers), std::end(strangers));
  for (int i = 2; i < 12; ++i) want.push_back(auto_backup_name(kD + static_cast<uint64_t>(i)));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, BackupFixture::names_in(dir));
  prune_auto_backups(dir / "missing");  // never fails
  prune_auto_backups(dir, [] { return Result<uint64_t>(Error::Internal(kClockBefore1970)); });
  EXPECT_EQ(want, BackupFixture::names_in(dir)) << "without a present, nothing is deleted";
}

}  // namespace
}  // namespace pdv
