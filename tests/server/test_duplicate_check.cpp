/*
 * Runs single ticks of the duplicate check against the Django test site, with the window's state
 * held in plain fixture members. A test fills the map from path to record, scripts the site's next
 * answer if it needs one, calls tick(), and then compares the outcome, the stored verdicts and the
 * request bodies the site logged. The verdict map carries over from tick to tick, so what one tick
 * stores decides what the next one asks. The later tests cover ticks that end in an exception and
 * a real upload before the check.
 */
#include "server/duplicate_check.h"
#include "server/upload.h"
#include "tests/server/site_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using server::check_image_hashes_tick;
using server::TickOutcome;
using servertest::kSiteUrl;
using servertest::SiteTest;

// Hashes made here differ in their digit alone, so a test can spell out the exact JSON it expects.
std::string fake_hash(char digit) { return std::string(64, digit); }

ui::FileDetailRecord record_with(const std::string& pixel_hash) {
  ui::FileDetailRecord record;
  record.pixel_hash = pixel_hash;
  return record;
}

// The window's state as the duplicate check sees it.
class DuplicateCheck : public SiteTest {
 protected:
  // The base class resets the site first; the login comes after it, so the session belongs to the
  // reset site.
  void SetUp() override {
    SiteTest::SetUp();
    rqst = site().logged_in_session();
  }
  // One tick; `printed` gets what it wrote to standard output.
  TickOutcome tick() {
    std::ostringstream out;
    // Copies the output in its destructor, so `printed` is filled even when the tick throws. `out`
    // is declared earlier and therefore still alive at that point. Each tick replaces the text of
    // the one before.
    struct Keep {
      std::ostringstream& out;
      std::string& printed;
      ~Keep() { printed = out.str(); }
    } keep{out, printed};
    return check_image_hashes_tick({base_site_url, login_success, rqst.get(), file_detail_map,
                                    file_duplicate_check, image_hash_check_in_progress},
                                   out);
  }
  // The bodies of the duplicate checks the site received.
  std::vector<std::string> asked() {
    std::vector<std::string> bodies;
    // The log is read anew on each call, so asked()[n] is the n-th check the site received,
    // counted over all ticks of the test so far.
    for (const auto& entry : site().received_at("/api/tarrin/check_image_hashes/"))
      bodies.push_back(entry["body"]);
    return bodies;
  }

  std::string base_site_url = kSiteUrl;
  bool login_success = true;
  std::shared_ptr<server::HttpSession> rqst;
  ui::FileDetailMap file_detail_map;
  ui::VerdictMap file_duplicate_check;
  bool image_hash_check_in_progress = false;
  std::string printed;
};

// Tests the two conditions one at a time, with a record waiting, so that an empty file map cannot
// be the reason for the skip.
TEST_F(DuplicateCheck, DoesNothingBeforeLoginOrWhileACheckRuns) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('a')));
  login_success = false;
  EXPECT_EQ(tick(), TickOutcome::Skipped);
  EXPECT_FALSE(image_hash_check_in_progress);

  login_success = true;
  image_hash_check_in_progress = true;
  EXPECT_EQ(tick(), TickOutcome::Skipped);
  // A tick that skips must leave the flag as it found it, because the flag belongs to the check
  // that is running.
  EXPECT_TRUE(image_hash_check_in_progress);
  EXPECT_TRUE(asked().empty());
  EXPECT_TRUE(file_duplicate_check.empty());
}

TEST_F(DuplicateCheck, AsksOnceForEachHashWithoutVerdictAndStoresTheAnswers) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('a')));
  file_detail_map.set("/w/IMG_001.dcm", record_with(fake_hash('b')));
  EXPECT_EQ(tick(), TickOutcome::Asked);
  EXPECT_FALSE(image_hash_check_in_progress);
  ASSERT_EQ(asked().size(), 1u);
  // The body is compared as text, so the order of the hashes and the space after the comma both
  // count. The printed lines use JSON without that space.
  EXPECT_EQ(asked()[0], "[\"" + fake_hash('a') + "\", \"" + fake_hash('b') + "\"]");
  // The site holds neither: a verdict with a null id still counts as answered.
  ASSERT_EQ(file_duplicate_check.size(), 2u);
  EXPECT_FALSE(ui::verdict_id_is_set(file_duplicate_check.at("/w/IMG_000.dcm")));

  // A stored verdict takes its path out of the next request, whatever its id is. With both paths
  // answered, no request goes out and the count stays at 1.
  EXPECT_EQ(tick(), TickOutcome::NothingToAsk);
  EXPECT_EQ(asked().size(), 1u);

  // The request carried the session's csrftoken cookie as X-CSRFToken.
  const auto entry = site().received_at("/api/tarrin/check_image_hashes/").at(0);
  EXPECT_EQ(entry["x_csrftoken"], entry["csrf_cookie"]);
  EXPECT_EQ(entry["user"], site().username());

  // Dropping the verdicts (as the end of an upload does) asks about all again.
  file_duplicate_check.clear();
  EXPECT_EQ(tick(), TickOutcome::Asked);
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_EQ(asked()[1], asked()[0]);
}

TEST_F(DuplicateCheck, HashesGoInFirstEntryOrderAndTheLastPathWithAHashGetsItsVerdict) {
  // A and C share a hash: it is sent once, where A first put it, and the
  // verdict lands on C, which replaced A in the map.
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('9')));
  file_detail_map.set("/w/IMG_001.dcm", record_with(fake_hash('0')));
  file_detail_map.set("/w/IMG_002.dcm", record_with(fake_hash('9')));
  // The site answers in an order of its own; the verdicts are stored in it.
  const std::string body = "{\"" + fake_hash('0') + "\": {\"id\": null}, \"" + fake_hash('9') +
                           "\": {\"id\": 4, \"url\": \"/dicom/4/\"}}";
  site().set_faults("check", {{{"status", 200}, {"body", body}}});
  EXPECT_EQ(tick(), TickOutcome::Asked);
  ASSERT_EQ(asked().size(), 1u);
  // Hash 9 keeps the first place that IMG_000 gave it, although its verdict will go to IMG_002.
  EXPECT_EQ(asked()[0], "[\"" + fake_hash('9') + "\", \"" + fake_hash('0') + "\"]");
  std::vector<std::string> stored;
  for (const auto& [path, verdict] : file_duplicate_check) stored.push_back(path.string());
  EXPECT_EQ(stored, (std::vector<std::string>{"/w/IMG_001.dcm", "/w/IMG_002.dcm"}));

  // Standard output: the paths asked about, then the whole verdict map.
  EXPECT_EQ(printed, R"(["/w/IMG_000.dcm","/w/IMG_001.dcm","/w/IMG_002.dcm"])"
                     "\n"
                     R"({"/w/IMG_001.dcm":{"id":null},"/w/IMG_002.dcm":{"id":4,"url":"/dicom/4/"}})"
                     "\n");

  // IMG_000 is still without a verdict, so hash 9 is asked about again, this time alone. The one
  // scripted answer is used up and the site answers by itself.
  EXPECT_EQ(tick(), TickOutcome::Asked);
  EXPECT_EQ(asked()[1], "[\"" + fake_hash('9') + "\"]");
  EXPECT_TRUE(file_duplicate_check.contains("/w/IMG_000.dcm"));
  // Only the first printed line is compared: it names the paths asked about, while the second
  // holds the whole verdict map.
  EXPECT_EQ(printed.substr(0, printed.find('\n')), R"(["/w/IMG_000.dcm"])");
}

TEST_F(DuplicateCheck, WatchFolderNameThatIsNotUtf8StopsNothing) {
  // A folder name in a legacy encoding ("café" in Latin-1): only the printed
  // texts name the path, and they must not end the check.
  const std::filesystem::path path = "/w/caf\xe9/IMG_000.dcm";
  // In UTF-8 the byte E9 opens a three-byte sequence, but a slash follows, so the path is not
  // valid UTF-8. A strict JSON dump of it would throw.
  file_detail_map.set(path, record_with(fake_hash('5')));
  EXPECT_EQ(tick(), TickOutcome::Asked);
  // The verdict has to be stored under the path's original bytes, or the lookup would miss it and
  // the file would be asked about again.
  EXPECT_TRUE(file_duplicate_check.contains(path));
  EXPECT_NE(printed.find("IMG_000.dcm"), std::string::npos) << printed;
}

TEST_F(DuplicateCheck, EmptyAnswerStoresNothingAndTheSameFilesAreAskedAgain) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('c')));
  site().set_faults("check", {{{"status", 200}, {"body", "{}"}}});
  EXPECT_EQ(tick(), TickOutcome::Asked);  // the list is still rebuilt
  EXPECT_TRUE(file_duplicate_check.empty());
  // The empty object was scripted for one request only, so this tick gets the site's own answer
  // and ends with one verdict.
  EXPECT_EQ(tick(), TickOutcome::Asked);
  ASSERT_EQ(asked().size(), 2u);
  EXPECT_EQ(asked()[0], asked()[1]);
  EXPECT_EQ(file_duplicate_check.size(), 1u);
}

// The body decides, not the status: a 500 whose body is a JSON object is stored just as a 200
// would be.
TEST_F(DuplicateCheck, ErrorStatusWithAJsonObjectIsStoredAll) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('d')));
  const std::string body = "{\"" + fake_hash('d') + "\": {\"id\": 7, \"url\": \"/dicom/7/\"}}";
  site().set_faults("check", {{{"status", 500}, {"body", body}}});
  EXPECT_EQ(tick(), TickOutcome::Asked);
  ASSERT_TRUE(file_duplicate_check.contains("/w/IMG_000.dcm"));
  EXPECT_TRUE(ui::verdict_id_is_set(file_duplicate_check.at("/w/IMG_000.dcm")));
}

// One bad answer: `fault` is either the name of a scripted fault or an object with a status and a
// body.
struct FailedCheckCase {
  const char* name;
  nlohmann::json fault;
  std::size_t verdicts_kept;  // stored before the error
};

void PrintTo(const FailedCheckCase& c, std::ostream* os) { *os << c.name; }

class FailedDuplicateCheck : public DuplicateCheck, public testing::WithParamInterface<FailedCheckCase> {};

// The tick reports a failure by throwing, yet it must clear the progress flag on the way out;
// otherwise later ticks would be skipped.
TEST_P(FailedDuplicateCheck, EndsTheTickAndTheNextTickAsksAgain) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('1')));
  file_detail_map.set("/w/IMG_001.dcm", record_with(fake_hash('2')));
  site().set_faults("check", nlohmann::json::array({GetParam().fault}));
  EXPECT_ANY_THROW(tick());
  EXPECT_FALSE(image_hash_check_in_progress);
  // Verdicts stored before the error are not rolled back. In HashNotAskedAbout, hash 1 is stored
  // and then hash f throws, which leaves one.
  EXPECT_EQ(file_duplicate_check.size(), GetParam().verdicts_kept);

  EXPECT_EQ(tick(), TickOutcome::Asked);
  EXPECT_EQ(file_duplicate_check.size(), 2u);
  const auto bodies = asked();
  ASSERT_EQ(bodies.size(), 2u);
  // With one verdict kept, the second request holds hash 2 alone, so the two bodies match only
  // when nothing was kept.
  if (GetParam().verdicts_kept == 0) {
    EXPECT_EQ(bodies[0], bodies[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedDuplicateCheck,
    testing::Values(
        FailedCheckCase{"ServerError", "500", 0},
        FailedCheckCase{"BadJson", "badjson", 0},
        FailedCheckCase{"ConnectionClosed", "close", 0},
        FailedCheckCase{"NotAnObject", {{"status", 200}, {"body", "[1, 2]"}}, 0},
        FailedCheckCase{"HashNotAskedAbout",
                        {{"status", 200},
                         {"body", "{\"" + std::string(64, '1') + "\": {\"id\": null}, \"" +
                                      std::string(64, 'f') + "\": {\"id\": 1}}"}},
                        1},
        // Names are taken in the answer's order: the stranger comes first here.
        FailedCheckCase{"HashNotAskedAboutFirst",
                        {{"status", 200},
                         {"body", "{\"" + std::string(64, 'f') + "\": {\"id\": 1}, \"" +
                                      std::string(64, '1') + "\": {\"id\": null}}"}},
                        0}),
    [](const testing::TestParamInfo<FailedCheckCase>& info) { return std::string(info.param.name); });

// A new session has no csrftoken cookie. The exception comes before anything is sent, so the site
// logs no check.
TEST_F(DuplicateCheck, SessionWithoutCsrfCookieEndsTheTick) {
  file_detail_map.set("/w/IMG_000.dcm", record_with(fake_hash('e')));
  rqst = std::make_shared<server::HttpSession>();
  EXPECT_THROW(tick(), server::CookieNotFound);
  EXPECT_FALSE(image_hash_check_in_progress);
  EXPECT_TRUE(asked().empty());
}

TEST_F(DuplicateCheck, UploadedImagesTurnUpAsHeldAndFilesSharingAHashGetTheirVerdictsOneTickEach) {
  testsupport::TempDir dir;
  const ui::FileMap files = servertest::write_listed_files(dir, 2, 100);
  // The records must carry the hashes of the files really written here, or the site could not
  // recognise the uploaded image.
  const std::string held_hash = servertest::pixel_hash_of(files.begin()->first);
  const std::string other_hash = servertest::pixel_hash_of((files.begin() + 1)->first);
  servertest::RecordedProgress progress;
  std::ostringstream out;
  ui::FileMap first_only;
  first_only.set(files.begin()->first, "h");
  server::upload(*rqst, base_site_url, first_only, progress.scope(), out);

  // Three cached copies of the uploaded image, and one the site lacks.
  for (const char* name : {"/w/IMG_000.dcm", "/w/IMG_001.dcm", "/w/IMG_002.dcm"})
    file_detail_map.set(name, record_with(held_hash));
  file_detail_map.set("/w/IMG_003.dcm", record_with(other_hash));

  // Each tick gives the held hash's verdict to the last path still lacking one: IMG_002 first,
  // together with IMG_003 for the other hash, then IMG_001, then IMG_000. The fourth tick finds
  // nothing left.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tick(), TickOutcome::Asked);
  EXPECT_EQ(tick(), TickOutcome::NothingToAsk);
  const auto bodies = asked();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], "[\"" + held_hash + "\", \"" + other_hash + "\"]");
  EXPECT_EQ(bodies[1], "[\"" + held_hash + "\"]");
  EXPECT_EQ(bodies[2], "[\"" + held_hash + "\"]");
  for (const char* name : {"/w/IMG_000.dcm", "/w/IMG_001.dcm", "/w/IMG_002.dcm"}) {
    const auto& verdict = file_duplicate_check.at(name);
    EXPECT_TRUE(ui::verdict_id_is_set(verdict)) << name;
    EXPECT_EQ(verdict["url"], "/dicom/" + std::to_string(verdict["id"].get<int>()) + "/");
  }
  EXPECT_FALSE(ui::verdict_id_is_set(file_duplicate_check.at("/w/IMG_003.dcm")));
}

}  // namespace
